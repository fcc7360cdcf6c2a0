#pragma once
// How every command reports: plain lines for people, one JSON object with --json.
#include <nlohmann/json.hpp>

#include "update/update_error.hpp"

namespace vantil::tool {

// {"ok": false, "kind": ..., "reason": ... or null, "message": ...}
nlohmann::json error_json(const update::UpdateError& error);

// Prints the error ("error: KIND[ (REASON)]: MESSAGE" on standard error, or the JSON object on
// standard output) and returns exit code 1.
int report_error(const update::UpdateError& error, bool json);

// Prints one JSON object on a line of its own.
void print_json(const nlohmann::json& value);

}  // namespace vantil::tool
