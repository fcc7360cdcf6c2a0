#pragma once
// A small strict option reader for the tool's commands: "--name VALUE" options (optionally
// repeatable), "--flag" switches and positional arguments. Unknown options are usage errors.

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantil::tool {

using Args = std::vector<std::string>;  // the arguments after the command's name

struct OptionSpec {
    std::string name;  // with the leading "--"
    bool takes_value = false;
    bool repeatable = false;
};

class ParsedArgs {
  public:
    [[nodiscard]] bool flag(const std::string& name) const { return values_.contains(name); }
    [[nodiscard]] std::optional<std::string> value(const std::string& name) const;
    [[nodiscard]] std::vector<std::string> values(const std::string& name) const;
    [[nodiscard]] const std::vector<std::string>& positional() const { return positional_; }

  private:
    friend std::expected<ParsedArgs, std::string> parse_args(const Args&, const std::vector<OptionSpec>&);
    std::map<std::string, std::vector<std::string>> values_;
    std::vector<std::string> positional_;
};

// A failure carries a one-line description of the misuse.
std::expected<ParsedArgs, std::string> parse_args(const Args& args, const std::vector<OptionSpec>& specs);

}  // namespace vantil::tool
