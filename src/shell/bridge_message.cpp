/*
 * Parses a message from a page, decides whether it is a call, runs it and writes the reply.
 * page_call_reply tells messages that are no call, which get an empty reply, from malformed calls,
 * which get an error; only a well-formed call reaches run.
 */
#include "shell/bridge_message.hpp"

#include <exception>

namespace vantil::shell {

namespace {

using nlohmann::json;

std::string reply(const json& id, const CommandResult& result) {
    json out{{"vantilReply", true}, {"id", id}};
    // Both keys are present in each reply; the one that does not apply is null.
    out["result"] = result ? *result : json();
    out["error"] = result ? json() : json(result.error());
    return reply_text(out);
}

}  // namespace

PageJson parse_page_json(std::string_view text) {
    PageJson page;
    // The parser keeps its own stack, so even a deep text costs no recursion; what lies too deep
    // is left out here, before anything walks the value.
    const json::parser_callback_t keep = [&page](int depth, json::parse_event_t event, json&) {
        // The outermost container starts at depth 0, so 64 nested levels are kept and the 65th is
        // dropped.
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
            static_cast<std::size_t>(depth) >= kMaxBridgeJsonDepth) {
            page.too_deep = true;
            return false;
        }
        return true;
    };
    page.value = json::parse(text.begin(), text.end(), keep, /*allow_exceptions=*/false);
    return page;
}

std::string reply_text(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string page_call_reply(std::string_view message_json, const RunCommand& run) {
    const auto page = parse_page_json(message_json);
    const json& message = page.value;
    if (!message.is_object()) return {};
    const auto flag = message.find("vantilCall");
    // A missing or false flag means no call; a flag of another type, such as 1, goes on and is
    // refused below.
    if (flag == message.end() || (flag->is_boolean() && !flag->get<bool>())) return {};

    const auto id_field = message.find("id");
    const json id = id_field != message.end() && id_field->is_number_integer() ? *id_field : json();
    const auto command = message.find("command");
    const auto args = message.find("args");
    const bool args_fit = args == message.end() || args->is_null() || args->is_object();
    // A message that is too deep keeps its upper levels, so its id can still be returned with the
    // refusal.
    if (page.too_deep || !flag->is_boolean() || id.is_null() || command == message.end() || !command->is_string() ||
        !args_fit) {
        return reply(id, std::unexpected(std::string(kMalformedCall)));
    }
    const json no_args = json::object();
    CommandResult result;
    try {
        // Absent and null arguments both become the empty object, so run receives an object either
        // way.
        result = run(command->get<std::string>(), args == message.end() || args->is_null() ? no_args : *args);
    } catch (const std::exception&) {
        // A command that fails by throwing is still answered, so the page's promise settles.
        result = std::unexpected(std::string("command failed"));
    }
    return reply(id, result);
}

}  // namespace vantil::shell
