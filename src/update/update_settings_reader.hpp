#pragma once
// Reads and checks the update section of the manifest: every key in camelCase or kebab-case,
// a key given twice refused, "pubkey" required (one public key per line, at most
// kMaxTrustedKeys of them), endpoints absolute URLs that use https unless the section allows
// insecure transport.

#include <string_view>

#include <nlohmann/json.hpp>

#include "update/update_error.hpp"
#include "update/update_settings.hpp"

namespace vantil::update {

// From the section's JSON text; this form also sees a key repeated in the same spelling.
[[nodiscard]] Result<UpdateSettings> read_update_settings(std::string_view section_json_text);
// From an already parsed object, where only a key given in both spellings can still be seen twice.
[[nodiscard]] Result<UpdateSettings> read_update_settings(const nlohmann::json& section);

}  // namespace vantil::update
