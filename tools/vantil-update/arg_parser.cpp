/*
 * Turns a command's argument list into named options and positionals, judged against the specs the
 * caller passes in. parse_args makes a single pass from left to right and stops at the first
 * misuse, so a caller gets either a complete ParsedArgs or one message. Values are filed under the
 * option's full spelling, dashes included, and the lookups must use that same spelling.
 */
#include "arg_parser.hpp"

#include "os/excerpt.hpp"

namespace vantil::tool {

// The last value wins for a repeatable option. A switch that was given yields an empty string, not
// nullopt.
std::optional<std::string> ParsedArgs::value(const std::string& name) const {
    const auto it = values_.find(name);
    if (it == values_.end() || it->second.empty()) return std::nullopt;
    return it->second.back();
}

std::vector<std::string> ParsedArgs::values(const std::string& name) const {
    const auto it = values_.find(name);
    return it == values_.end() ? std::vector<std::string>{} : it->second;
}

std::expected<ParsedArgs, std::string> parse_args(const Args& args, const std::vector<OptionSpec>& specs) {
    ParsedArgs out;
    bool options_done = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" or a single-dash word such as "-x" counts as positional, as does everything
        // after a bare "--".
        if (options_done || arg.size() < 2 || arg.rfind("--", 0) != 0) {
            out.positional_.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> inline_value;
        // Only the first "=" splits, so "--name=a=b" gives the value "a=b".
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            inline_value = arg.substr(eq + 1);
        }
        const OptionSpec* spec = nullptr;
        for (const auto& s : specs) {
            if (s.name == name) spec = &s;
        }
        if (spec == nullptr) return std::unexpected("unknown option " + os::excerpt(name));
        auto& slot = out.values_[name];
        if (!slot.empty() && !spec->repeatable) return std::unexpected("option " + name + " given twice");
        if (!spec->takes_value) {
            if (inline_value) return std::unexpected("option " + name + " takes no value");
            // The empty entry marks the switch as seen, which lets the check above catch a second
            // one.
            slot.emplace_back();
            continue;
        }
        if (inline_value) {
            slot.push_back(*inline_value);
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like, even when it starts with "--".
            slot.push_back(args[++i]);
        } else {
            return std::unexpected("option " + name + " needs a value");
        }
    }
    return out;
}

}  // namespace vantil::tool
