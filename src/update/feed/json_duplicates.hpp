#pragma once
// JSON parsing that notes repeated object keys, which nlohmann-json would otherwise merge
// silently (the last one winning). Readers of outside documents refuse them.
//
// Time and memory stay linear in the text: every key is copied at most twice, and a repeat
// records where it is as an index into a shared tree of paths rather than as a copy of its path.
// Nesting is limited, so that no later walk over the value (printing, comparing) runs deep.

#include <cstddef>
#include <expected>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantil::update {

// Far deeper than any release document (three levels) or settings section.
inline constexpr std::size_t kMaxJsonDepth = 128;

// One step of a path of object keys from the root; node 0 is the root itself.
struct JsonPathNode {
    std::size_t parent = 0;
    std::string key;
};

struct RepeatedKey {
    std::size_t object = 0;  // path of the object that repeats the key (arrays skipped); 0 at the top
    std::string key;
};

struct JsonWithRepeats {
    nlohmann::json value;
    std::vector<RepeatedKey> repeats{};  // in document order
    std::vector<JsonPathNode> paths{JsonPathNode{}};
    // The text nests deeper than kMaxJsonDepth: `value` was not built and is null.
    bool too_deep = false;

    // Whether the repeat is in the object reached from the root by exactly these keys.
    [[nodiscard]] bool repeated_at(const RepeatedKey& repeat, std::initializer_list<std::string_view> path) const;
};

// The message readers give for a document refused as too deep.
[[nodiscard]] std::string too_deep_message();

// A text that is not JSON gives the parser's message.
[[nodiscard]] std::expected<JsonWithRepeats, std::string> parse_json_noting_repeats(std::string_view text);

}  // namespace vantil::update
