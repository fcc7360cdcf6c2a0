#pragma once
// How the readers of outside JSON (the update section, the release document) name a value of
// the wrong type in their messages.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vantil::update {

// "null", "a boolean", "a string", "an array", "an object" or "a number".
[[nodiscard]] std::string json_type_name(const nlohmann::json& value);

// "invalid type for `KEY`: <type of value>, expected EXPECTED"
[[nodiscard]] std::string wrong_type_message(std::string_view key, const nlohmann::json& value,
                                             std::string_view expected);

}  // namespace vantil::update
