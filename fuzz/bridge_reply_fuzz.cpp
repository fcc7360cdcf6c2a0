// The bridge's messages as any page may post them: any bytes in, never an exception, and out
// either nothing (no call) or one well-formed reply, {"vantilReply": true, "id": integer or null,
// "result", "error": text or null}, that carries the call's id and what the command answered.
#include <cstdint>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_support.hpp"
#include "os/native_text.hpp"
#include "shell/bridge_message.hpp"

using namespace vantil;
using nlohmann::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text_of(data, size);
    int runs = 0;
    std::string ran_command;
    // Commands that answer with what they were given, fail, or throw, by their name.
    const auto run = [&](const std::string& command, const json& args) -> shell::CommandResult {
        ++runs;
        ran_command = command;
        fuzz::require(args.is_object(), "a command is given an object", text);
        if (command.starts_with("throw")) throw std::runtime_error("thrown");
        if (command.starts_with("fail")) return std::unexpected(command);
        return json{{"command", command}, {"args", args}};
    };
    std::string reply;
    try {
        reply = shell::page_call_reply(text, run);
    } catch (...) {
        fuzz::require(false, "no exception leaves the reply", text);
    }
    // The same text read without any limit, for what the reply should say.
    const auto plain = json::parse(text, nullptr, false);
    const bool names_call = plain.is_object() && plain.contains("vantilCall") && plain["vantilCall"] != false;
    if (reply.empty()) {
        fuzz::require(!names_call, "a message that names itself a call is answered", text);
        fuzz::require(runs == 0, "nothing runs for a message that is no call", text);
        return 0;
    }
    fuzz::require(names_call, "only a call is answered", text);
    fuzz::require(runs <= 1, "a call runs at most once", text);
    fuzz::require(os::is_valid_utf8(reply), "the reply is UTF-8", reply);
    const auto out = json::parse(reply, nullptr, false);
    fuzz::require(out.is_object() && out.size() == 4, "the reply is an object of four fields", reply);
    fuzz::require(out.contains("vantilReply") && out["vantilReply"] == true, "the reply says it is one", reply);
    fuzz::require(out.contains("id") && (out["id"].is_null() || out["id"].is_number_integer()),
                  "the reply's id is an integer or null", reply);
    fuzz::require(out.contains("error") && (out["error"].is_null() || out["error"].is_string()),
                  "the reply's error is a text or null", reply);
    fuzz::require(out.contains("result") && (out["error"].is_null() || out["result"].is_null()),
                  "a refusal carries no result", reply);
    const auto id = plain.find("id");
    if (id != plain.end() && id->is_number_integer()) {
        fuzz::require(out["id"] == *id, "the reply carries the call's id", reply);
    } else {
        fuzz::require(out["id"].is_null(), "a call without an integer id gets a null one", reply);
    }
    if (runs == 0) {
        fuzz::require(out["error"] == shell::kMalformedCall, "a call that did not run is a malformed one", reply);
    } else if (ran_command.starts_with("throw")) {
        fuzz::require(out["error"] == "command failed", "a command that throws is answered as failed", reply);
    } else if (ran_command.starts_with("fail")) {
        fuzz::require(out["error"] == os::sanitize_utf8(ran_command), "a failure carries its text", reply);
    } else {
        fuzz::require(out["error"].is_null() && out["result"]["command"] == os::sanitize_utf8(ran_command),
                      "an answer carries what the command said", reply);
    }
    return 0;
}
