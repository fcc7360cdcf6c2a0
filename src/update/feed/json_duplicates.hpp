#pragma once
// JSON parsing that notes repeated object keys, which nlohmann-json would otherwise merge
// silently (the last one winning). Readers of outside documents refuse them.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantil::update {

struct RepeatedKey {
    std::vector<std::string> parents;  // keys of the enclosing objects from the root (arrays skipped)
    std::string key;
};

struct JsonWithRepeats {
    nlohmann::json value;
    std::vector<RepeatedKey> repeats;  // in document order
};

// A text that is not JSON gives the parser's message.
[[nodiscard]] std::expected<JsonWithRepeats, std::string> parse_json_noting_repeats(std::string_view text);

}  // namespace vantil::update
