/*
 * Turns an update error into one line on standard error or one JSON object on standard output.
 * report_error chooses between the two and supplies the exit code, so a command can return its
 * result directly.
 */
#include "output.hpp"

#include <cstdio>

namespace vantil::tool {

nlohmann::json error_json(const update::UpdateError& error) {
    // The reason starts as null, so the key is present even for errors that have none.
    nlohmann::json out = {{"ok", false}, {"kind", update::kind_name(error.kind)}, {"reason", nullptr}};
    if (error.reason) out["reason"] = update::reason_name(*error.reason);
    out["message"] = error.text();
    return out;
}

int report_error(const update::UpdateError& error, bool json) {
    if (json) {
        print_json(error_json(error));
    } else {
        std::string line = "error: " + std::string(update::kind_name(error.kind));
        if (error.reason) line += " (" + std::string(update::reason_name(*error.reason)) + ")";
        line += ": " + error.text() + "\n";
        std::fputs(line.c_str(), stderr);
    }
    return 1;
}

void print_json(const nlohmann::json& value) {
    // Replace, not throw, on bytes that are not UTF-8: messages may quote outside input.
    const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::fputs(text.c_str(), stdout);
    // Standard output is block-buffered into a pipe, so the flush hands the object over at once.
    std::fflush(stdout);
}

}  // namespace vantil::tool
