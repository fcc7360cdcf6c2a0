#pragma once
// The bridge's messages as text: reading what a document posted and writing the reply it waits
// for. Any page can post anything, so nothing here trusts a field's type or the nesting, and
// nothing a message holds makes these throw.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/component.hpp"

namespace vantil::shell {

// Far deeper than any command's arguments; keeps every later walk over a value (copying it,
// printing it, a command reading it) from running deep.
inline constexpr std::size_t kMaxBridgeJsonDepth = 64;

// The text a refused call gets as its error.
inline constexpr char kMalformedCall[] = "malformed call";

struct PageJson {
    nlohmann::json value;  // discarded (is_discarded()) when the text is no JSON
    // Something nests deeper than kMaxBridgeJsonDepth: what lies below that was left out.
    bool too_deep = false;
};

[[nodiscard]] PageJson parse_page_json(std::string_view text);

// A value as reply text: bytes that are no UTF-8 become U+FFFD instead of an exception.
[[nodiscard]] std::string reply_text(const nlohmann::json& value);

// Runs one command of a call with its arguments (an object).
using RunCommand = std::function<CommandResult(const std::string& command, const nlohmann::json& args)>;

// The reply to one message of the Windows bridge script, {"vantilReply": true, "id", "result",
// "error"}: a call is {"vantilCall": true, "id": integer, "command": text, "args": object or
// null or absent}. An object that names itself a call in any other shape is refused as
// kMalformedCall (with its id when that is an integer, else null); any other message is no call
// and gets an empty reply (nothing is posted back).
[[nodiscard]] std::string page_call_reply(std::string_view message_json, const RunCommand& run);

}  // namespace vantil::shell
