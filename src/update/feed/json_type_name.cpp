/*
 * Turns the type of a JSON value into words for a message, and builds the complete wrong-type
 * message from those words, the key as os::excerpt gives it and the expected type.
 */
#include "update/feed/json_type_name.hpp"

#include "os/excerpt.hpp"

namespace vantil::update {

std::string json_type_name(const nlohmann::json& value) {
    using value_t = nlohmann::json::value_t;
    switch (value.type()) {
        case value_t::null: return "null";
        case value_t::boolean: return "a boolean";
        case value_t::string: return "a string";
        case value_t::array: return "an array";
        case value_t::object: return "an object";
        case value_t::binary: return "binary data";
        case value_t::discarded: return "nothing";
        // nlohmann-json has separate types for signed, unsigned and floating-point numbers; all
        // three end here.
        default: return "a number";
    }
}

std::string wrong_type_message(std::string_view key, const nlohmann::json& value, std::string_view expected) {
    return "invalid type for `" + os::excerpt(key) + "`: " + json_type_name(value) + ", expected " +
           std::string(expected);
}

}  // namespace vantil::update
