#include "update/feed/json_duplicates.hpp"

#include <set>

namespace vantil::update {
namespace {

struct Frame {
    bool object = false;
    std::set<std::string> keys;
    std::string current;  // the key whose value is being read
};

}  // namespace

std::expected<JsonWithRepeats, std::string> parse_json_noting_repeats(std::string_view text) {
    JsonWithRepeats out;
    std::vector<Frame> frames;
    const auto parents = [&frames] {
        std::vector<std::string> path;
        for (const auto& f : frames) {
            if (f.object) path.push_back(f.current);
        }
        if (!path.empty()) path.pop_back();  // the innermost object's own key is the repeat itself
        return path;
    };
    const nlohmann::json::parser_callback_t note = [&](int, nlohmann::json::parse_event_t event,
                                                       nlohmann::json& parsed) {
        using Event = nlohmann::json::parse_event_t;
        switch (event) {
            case Event::object_start:
                frames.push_back(Frame{true, {}, {}});
                break;
            case Event::array_start:
                frames.push_back(Frame{false, {}, {}});
                break;
            case Event::object_end:
            case Event::array_end:
                if (!frames.empty()) frames.pop_back();
                break;
            case Event::key:
                if (!frames.empty() && frames.back().object) {
                    auto& frame = frames.back();
                    frame.current = parsed.get<std::string>();
                    if (!frame.keys.insert(frame.current).second) out.repeats.push_back({parents(), frame.current});
                }
                break;
            case Event::value:
                break;
        }
        return true;
    };
    try {
        out.value = nlohmann::json::parse(text.begin(), text.end(), note);
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
    return out;
}

}  // namespace vantil::update
