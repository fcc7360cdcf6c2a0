/*
 * Runs a command from its table row and turns the outcome into output and an exit code.
 * run_command parses the arguments, answers --help, checks the alternatives and only then calls
 * the command's run. Failures travel back as a variant built by usage_problem or command_error, so
 * commands need not print their own errors. The key helpers at the end share the same failure
 * type, which lets a command return their errors unchanged.
 */
#include "command.hpp"

#include <cstdio>

#include "file_io.hpp"
#include "output.hpp"
#include "update/signature/base64.hpp"
#include "update/signature/trusted_keys.hpp"

namespace vantil::tool {

std::unexpected<Failure> usage_problem(std::string text) {
    return std::unexpected(Failure{UsageProblem{std::move(text)}});
}

std::unexpected<Failure> command_error(update::UpdateError error, nlohmann::json details) {
    return std::unexpected(Failure{CommandError{std::move(error), std::move(details)}});
}

std::unexpected<Failure> command_error(update::ErrorKind kind, std::string message) {
    return command_error(update::UpdateError::of(kind, std::move(message)));
}

namespace {

// Derives the parser's rule from the usage notation. "--json" has no space, so it is a plain flag;
// "--endpoint URL..." gives the name "--endpoint", takes a value and may be repeated.
OptionSpec option_spec(std::string_view synopsis) {
    const auto space = synopsis.find(' ');
    return {.name = std::string(synopsis.substr(0, space)),
            .takes_value = space != std::string_view::npos,
            .repeatable = synopsis.ends_with("...")};
}

int print_usage_problem(const std::string& problem, std::string_view usage) {
    // The usage is a string_view, which need not end in a null byte, so its length is passed as
    // the precision.
    std::fprintf(stderr, "vantil-update: %s\n%.*s", problem.c_str(), static_cast<int>(usage.size()), usage.data());
    return 2;
}

int print_error(const CommandError& failure, bool json) {
    if (!json) return report_error(failure.error, false);
    nlohmann::json out = error_json(failure.error);
    // Merges the details into the error object; a detail with the same key as an error member
    // would replace it.
    out.update(failure.details);
    print_json(out);
    return 1;
}

}  // namespace

int run_command(const Command& command, const Args& args) {
    std::vector<OptionSpec> options = {{"--help"}};
    for (const std::string_view synopsis : command.options) options.push_back(option_spec(synopsis));
    const auto parsed = parse_args(args, options);
    if (!parsed) return print_usage_problem(parsed.error(), command.usage);
    // Answered before the alternatives are checked, so --help works without the required options.
    if (parsed->flag("--help")) {
        std::fwrite(command.usage.data(), 1, command.usage.size(), stdout);
        return 0;
    }
    for (const auto& [first, second, required] : command.alternatives) {
        const bool both = parsed->flag(first) && parsed->flag(second);
        // Equal flags mean that both or neither were given, and a required pair refuses either
        // case. An optional pair refuses only both, in the test below.
        if (required && parsed->flag(first) == parsed->flag(second))
            return print_usage_problem("give one of " + first + " and " + second, command.usage);
        if (both) return print_usage_problem("give " + first + " or " + second + ", not both", command.usage);
    }
    const CommandResult result = command.run(*parsed);
    if (result) return *result;
    if (const auto* usage = std::get_if<UsageProblem>(&result.error()))
        return print_usage_problem(usage->text, command.usage);
    return print_error(std::get<CommandError>(result.error()), parsed->flag("--json"));
}

Checked<std::optional<std::string>> text_or_file(const ParsedArgs& args, const std::string& text_option,
                                                 const std::string& file_option) {
    // Given text wins and is returned as it stands; only a file's bytes are Base64-encoded.
    if (auto text = args.value(text_option)) return text;
    const auto file = args.value(file_option);
    if (!file) return std::nullopt;
    const auto bytes = read_whole_file(*file);
    if (!bytes) return command_error(update::ErrorKind::Io, bytes.error());
    return update::base64_encode(*bytes);
}

Alternative public_key_options(bool required) {
    return {"--pubkey", "--pubkey-file", required};
}

Checked<std::optional<std::string>> public_key_text(const ParsedArgs& args) {
    return text_or_file(args, "--pubkey", "--pubkey-file");
}

Checked<std::optional<std::string>> public_key_texts(const ParsedArgs& args) {
    // Keys given as text come first and those from files after them, whatever their order on the
    // command line.
    std::vector<std::string> keys = args.values("--pubkey");
    for (const auto& file : args.values("--pubkey-file")) {
        const auto bytes = read_whole_file(file);
        if (!bytes) return command_error(update::ErrorKind::Io, bytes.error());
        keys.push_back(update::base64_encode(*bytes));
    }
    if (keys.empty()) return std::nullopt;
    if (keys.size() > update::kMaxTrustedKeys)
        return usage_problem("give at most " + std::to_string(update::kMaxTrustedKeys) + " public keys");
    std::string joined;
    // The separator goes between keys only, so a single key stays unchanged and two become "A\nB"
    // without a trailing newline.
    for (const auto& key : keys) joined += (joined.empty() ? "" : "\n") + key;
    return joined;
}

}  // namespace vantil::tool
