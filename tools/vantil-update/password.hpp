#pragma once
// Passwords for secret keys: from a file named by the maker ("-" for standard input), from the
// terminal without echo, or as one line of standard input when that is not a terminal.
#include <expected>
#include <optional>
#include <string>

namespace vantil::tool {

// The first line of the file, without its line ending. "-" reads standard input.
std::expected<std::string, std::string> read_password_file(const std::string& path);

// True when standard input is a terminal (then the password is asked for).
[[nodiscard]] bool stdin_is_terminal();

// Prompts on the terminal with echo off and reads one line. A failure describes why.
std::expected<std::string, std::string> ask_password(const std::string& prompt);

// The password as the options say: --password-file, else the terminal, else standard input.
std::expected<std::string, std::string> obtain_password(const std::optional<std::string>& password_file,
                                                        const std::string& prompt);

}  // namespace vantil::tool
