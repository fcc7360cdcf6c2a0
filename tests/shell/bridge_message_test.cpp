// The bridge's messages as any page may post them, on both targets: every field of the wrong
// type, texts that are no JSON or no object, and nesting far past the limit. Each is refused
// with a reply or left unanswered, never an exception.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "shell/bridge_message.hpp"

namespace {

using nlohmann::json;
using vantil::shell::CommandResult;
using vantil::shell::page_call_reply;
using vantil::shell::parse_page_json;

constexpr char kRefusedWithId[] = R"({"error":"malformed call","id":7,"result":null,"vantilReply":true})";
constexpr char kRefusedNoId[] = R"({"error":"malformed call","id":null,"result":null,"vantilReply":true})";

std::string nested(int depth, const std::string& inner = "1") {
    return std::string(static_cast<std::size_t>(depth), '[') + inner +
           std::string(static_cast<std::size_t>(depth), ']');
}

// Echoes what reached the command, so that a case shows the call as it was read.
CommandResult echo(const std::string& command, const json& args) {
    return json{{"command", command}, {"args", args}};
}

TEST(BridgeMessage, MalformedCallsAreRefusedAndOtherMessagesGoUnanswered) {
    struct Case {
        std::string message;
        std::string reply;
    };
    const std::string deep_args =
        R"({"vantilCall":true,"id":7,"command":"app.name","args":{"a":)" + nested(100000) + "}}";
    const Case cases[] = {
        // A well-formed call runs; absent or null arguments are an empty object.
        {R"({"vantilCall":true,"id":7,"command":"app.name","args":{"x":1}})",
         R"({"error":null,"id":7,"result":{"args":{"x":1},"command":"app.name"},"vantilReply":true})"},
        {R"({"vantilCall":true,"id":-3,"command":"app.name"})",
         R"({"error":null,"id":-3,"result":{"args":{},"command":"app.name"},"vantilReply":true})"},
        {R"({"vantilCall":true,"id":7,"command":"app.name","args":null})",
         R"({"error":null,"id":7,"result":{"args":{},"command":"app.name"},"vantilReply":true})"},
        // vantilCall of another type than a boolean.
        {R"({"vantilCall":1,"id":7,"command":"app.name"})", kRefusedWithId},
        {R"({"vantilCall":"true","id":7,"command":"app.name"})", kRefusedWithId},
        {R"({"vantilCall":null,"id":7,"command":"app.name"})", kRefusedWithId},
        {R"({"vantilCall":[true],"id":7,"command":"app.name"})", kRefusedWithId},
        {R"({"vantilCall":{},"id":7,"command":"app.name"})", kRefusedWithId},
        // id: absent or not an integer; the reply then names none.
        {R"({"vantilCall":true,"command":"app.name"})", kRefusedNoId},
        {R"({"vantilCall":true,"id":"7","command":"app.name"})", kRefusedNoId},
        {R"({"vantilCall":true,"id":7.5,"command":"app.name"})", kRefusedNoId},
        {R"({"vantilCall":true,"id":null,"command":"app.name"})", kRefusedNoId},
        {R"({"vantilCall":true,"id":[7],"command":"app.name"})", kRefusedNoId},
        {R"({"vantilCall":true,"id":{"a":7},"command":"app.name"})", kRefusedNoId},
        {R"({"vantilCall":true,"id":true,"command":"app.name"})", kRefusedNoId},
        // command: absent or not a text.
        {R"({"vantilCall":true,"id":7})", kRefusedWithId},
        {R"({"vantilCall":true,"id":7,"command":5})", kRefusedWithId},
        {R"({"vantilCall":true,"id":7,"command":null})", kRefusedWithId},
        {R"({"vantilCall":true,"id":7,"command":["app.name"]})", kRefusedWithId},
        {R"({"vantilCall":true,"id":7,"command":{}})", kRefusedWithId},
        // args: not an object.
        {R"({"vantilCall":true,"id":7,"command":"app.name","args":"x"})", kRefusedWithId},
        {R"({"vantilCall":true,"id":7,"command":"app.name","args":[1]})", kRefusedWithId},
        {R"({"vantilCall":true,"id":7,"command":"app.name","args":3})", kRefusedWithId},
        {R"({"vantilCall":true,"id":7,"command":"app.name","args":false})", kRefusedWithId},
        // Nesting past the limit anywhere, however deep.
        {deep_args, kRefusedWithId},
        {R"({"vantilCall":true,"id":7,"command":"app.name","extra":)" + nested(70) + "}", kRefusedWithId},
        // Not calls: no reply.
        {R"({"vantilCall":false,"id":7,"command":"app.name"})", ""},
        {R"({"id":7,"command":"app.name"})", ""},
        {R"("hello")", ""},
        {"42", ""},
        {"null", ""},
        {R"([{"vantilCall":true,"id":7,"command":"app.name"}])", ""},
        {nested(100000), ""},
        // Not JSON.
        {"", ""},
        {"{", ""},
        {R"({"vantilCall":true,"id":7,"command":"app.name")", ""},
        {"{\"vantilCall\":true,\"id\":7,\"command\":\"\xff\"}", ""},
        {R"({"vantilCall":true,"id":7,"command":"\ud800"})", ""},
        {std::string("{\"vantilCall\":true,\0}", 21), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.substr(0, 120));
        std::string reply;
        EXPECT_NO_THROW(reply = page_call_reply(c.message, echo));
        EXPECT_EQ(reply, c.reply);
    }
}

TEST(BridgeMessage, AnswersAHugeCallAndACommandThatThrows) {
    const std::string big(8 << 20, 'x');
    const auto reply = json::parse(
        page_call_reply(R"({"vantilCall":true,"id":1,"command":"app.name","args":{"text":")" + big + R"("}})", echo));
    EXPECT_EQ(reply["result"]["args"]["text"], big);
    EXPECT_EQ(page_call_reply(R"({"vantilCall":true,"id":2,"command":"x"})",
                              [](const std::string&, const json&) -> CommandResult {
                                  throw std::runtime_error("from the command");
                              }),
              R"({"error":"command failed","id":2,"result":null,"vantilReply":true})");
    // A command's result that is no UTF-8 reaches the page with replacement characters.
    EXPECT_EQ(page_call_reply(R"({"vantilCall":true,"id":3,"command":"x"})",
                              [](const std::string&, const json&) -> CommandResult { return json("a\xff"); }),
              "{\"error\":null,\"id\":3,\"result\":\"a\xef\xbf\xbd\",\"vantilReply\":true}");
}

TEST(BridgeMessage, KeepsNestingUpToTheLimit) {
    const auto fits = parse_page_json(nested(64));
    EXPECT_FALSE(fits.too_deep);
    EXPECT_EQ(fits.value.dump(), nested(64));
    const auto past = parse_page_json(nested(65));
    EXPECT_TRUE(past.too_deep);
    EXPECT_TRUE(parse_page_json("{").value.is_discarded());
}

}  // namespace
