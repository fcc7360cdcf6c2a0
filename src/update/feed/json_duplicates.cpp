/*
 * Parses JSON while noting keys that occur more than once in the same object, which the parsed
 * value alone no longer shows. A parser callback keeps a stack with one Frame per open object or
 * array, and records object paths as nodes linked to their parents, index 0 standing for the root.
 * repeated_at() later follows those links to test where a repeat was found.
 */
#include "update/feed/json_duplicates.hpp"

#include <set>

namespace vantil::update {
namespace {

constexpr std::size_t kNoNode = static_cast<std::size_t>(-1);

// Arrays add no path step of their own: in {"a":[{"b":1,"b":2}]} the inner object has the path of
// "a", and the repeat of "b" is recorded there.
struct Frame {
    bool object = false;
    std::size_t node = 0;  // path of the nearest object at or above this frame
    std::set<std::string> keys{};
    std::string current{};               // the key whose value is being read
    std::size_t current_node = kNoNode;  // path of an object under `current`, made when first needed
};

// Thrown from the callback to stop the parse, since returning false would merely drop a value and
// read on.
struct TooDeep {};

}  // namespace

// Compares from the innermost key outwards, so for {"a","b"} it checks "b", then "a". The walk
// must end exactly at the root: a path that is too short leaves a node over, one that is too long
// meets the root early, and both give false.
bool JsonWithRepeats::repeated_at(const RepeatedKey& repeat, std::initializer_list<std::string_view> path) const {
    std::size_t node = repeat.object;
    for (auto it = std::rbegin(path); it != std::rend(path); ++it) {
        if (node == 0 || paths[node].key != *it) return false;
        node = paths[node].parent;
    }
    return node == 0;
}

std::string too_deep_message() {
    return "the document nests more than " + std::to_string(kMaxJsonDepth) + " levels deep";
}

std::expected<JsonWithRepeats, std::string> parse_json_noting_repeats(std::string_view text) {
    JsonWithRepeats out;
    std::vector<Frame> frames;
    // The path of a value that starts now: under the current key of the nearest object, if any.
    const auto path_here = [&]() -> std::size_t {
        if (frames.empty()) return 0;
        Frame& frame = frames.back();
        if (!frame.object) return frame.node;
        // Made at most once per key occurrence, so all objects in an array under that key share
        // one node, and plain values create none.
        if (frame.current_node == kNoNode) {
            frame.current_node = out.paths.size();
            out.paths.push_back(JsonPathNode{frame.node, frame.current});
        }
        return frame.current_node;
    };
    const nlohmann::json::parser_callback_t note = [&](int, nlohmann::json::parse_event_t event,
                                                       nlohmann::json& parsed) {
        using Event = nlohmann::json::parse_event_t;
        switch (event) {
            case Event::object_start:
            case Event::array_start: {
                // Checked before the push, so exactly kMaxJsonDepth open levels are still
                // accepted.
                if (frames.size() >= kMaxJsonDepth) throw TooDeep{};
                const std::size_t node = path_here();
                frames.push_back(Frame{event == Event::object_start, node});
                break;
            }
            case Event::object_end:
            case Event::array_end:
                if (!frames.empty()) frames.pop_back();
                break;
            case Event::key:
                if (!frames.empty() && frames.back().object) {
                    auto& frame = frames.back();
                    frame.current = parsed.get<std::string>();
                    // A repeated key gets a fresh node, which keeps the objects under its two
                    // occurrences apart.
                    frame.current_node = kNoNode;
                    // Each occurrence after the first adds an entry: three times "k" gives two.
                    if (!frame.keys.insert(frame.current).second) out.repeats.push_back({frame.node, frame.current});
                }
                break;
            case Event::value:
                break;
        }
        return true;
    };
    try {
        out.value = nlohmann::json::parse(text.begin(), text.end(), note);
    } catch (const TooDeep&) {
        // A fresh result drops the paths and repeats gathered before the limit was hit.
        JsonWithRepeats refused;
        refused.too_deep = true;
        return refused;
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
    return out;
}

}  // namespace vantil::update
