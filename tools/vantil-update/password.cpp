/*
 * Chooses where a password comes from and cuts it down to a single line. obtain_password prefers
 * the named file, then the terminal, then standard input, and both non-interactive sources end in
 * first_line.
 */
#include "password.hpp"

#include <cstdio>
#include <iostream>

#include "file_io.hpp"
#include "os/terminal.hpp"

namespace vantil::tool {
namespace {

std::string first_line(std::string text) {
    if (const auto end = text.find('\n'); end != std::string::npos) text.resize(end);
    // Runs after the cut at the line feed, so "abc\r\n" becomes "abc".
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

}  // namespace

bool stdin_is_terminal() {
    return os::is_terminal(os::StandardStream::Input);
}

std::expected<std::string, std::string> read_password_file(const std::string& path) {
    if (path == "-") {
        std::string line;
        // Only input that ends before a line starts is an error; an empty line gives an empty
        // password.
        if (!std::getline(std::cin, line)) return std::unexpected("no password on standard input");
        return first_line(line);
    }
    const auto bytes = read_whole_file(path);
    if (!bytes) return std::unexpected(bytes.error());
    return first_line(std::string(bytes->begin(), bytes->end()));
}

std::expected<std::string, std::string> obtain_password(const std::optional<std::string>& password_file,
                                                        const std::string& prompt) {
    if (password_file) return read_password_file(*password_file);
    if (stdin_is_terminal()) return ask_password(prompt);
    return read_password_file("-");
}

}  // namespace vantil::tool
