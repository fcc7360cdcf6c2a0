#pragma once
// One frame for the tool's commands: each is a row of the command table (name, options, usage,
// run), and the frame parses its options, answers --help and turns every failure into its
// output and exit code in one place: bad usage exits with 2 and the usage text, an update error
// with 1 ("error: KIND: MESSAGE", or one JSON object with --json).
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "arg_parser.hpp"
#include "update/update_error.hpp"

namespace vantil::tool {

struct UsageProblem {
    std::string text;  // one line saying what is wrong with the arguments
};
struct CommandError {
    update::UpdateError error;
    nlohmann::json details = nlohmann::json::object();  // more members of the --json object
};
using Failure = std::variant<UsageProblem, CommandError>;

// What a step of a command gives: its value, or why the command ends.
template <class T>
using Checked = std::expected<T, Failure>;
// A command that ran returns its exit code: 0, or what its usage text names (check: 3 for no
// update, lint: 1 for a problem found).
using CommandResult = Checked<int>;

[[nodiscard]] std::unexpected<Failure> usage_problem(std::string text);
[[nodiscard]] std::unexpected<Failure> command_error(update::UpdateError error,
                                                     nlohmann::json details = nlohmann::json::object());
[[nodiscard]] std::unexpected<Failure> command_error(update::ErrorKind kind, std::string message);

// Two options that exclude each other; with `required` one of them must be given.
struct Alternative {
    std::string first;
    std::string second;
    bool required = false;
};

struct Command {
    std::string_view name;
    std::string_view summary;  // its line in the tool's usage
    std::string_view usage;    // what --help prints
    // As the usage writes them: "--flag", "--name VALUE", or "--name VALUE..." when it may be
    // repeated. "--help" comes with every command.
    std::vector<std::string_view> options;
    std::vector<Alternative> alternatives;  // checked before `run`
    CommandResult (*run)(const ParsedArgs& args);
};

// Parses the arguments after the command's name, runs it and prints its failure, if any.
[[nodiscard]] int run_command(const Command& command, const Args& args);

// The text given as TEXT_OPTION, or the file named by FILE_OPTION Base64-encoded, as the packaging
// step encodes a .pub or .minisig file before it reaches the settings or the feed; none when
// neither is given (the command's alternatives say whether one must be). An unreadable file is
// an Io error.
[[nodiscard]] Checked<std::optional<std::string>> text_or_file(const ParsedArgs& args, const std::string& text_option,
                                                               const std::string& file_option);

// The public key as the settings carry it: --pubkey TEXT or --pubkey-file FILE, of which
// `required` says whether one must be given.
[[nodiscard]] Alternative public_key_options(bool required);
[[nodiscard]] Checked<std::optional<std::string>> public_key_text(const ParsedArgs& args);
// Several public keys, for the commands that check a release during a key rotation: each
// --pubkey TEXT or --pubkey-file FILE given (the options are then repeatable), at most
// kMaxTrustedKeys, one per line as the settings carry them.
[[nodiscard]] Checked<std::optional<std::string>> public_key_texts(const ParsedArgs& args);

}  // namespace vantil::tool
