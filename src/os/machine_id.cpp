/*
 * Cuts white space from both ends of an identifier; inner white space stays, and a blank text
 * yields none.
 */
#include "os/machine_id.hpp"

namespace vantil::os {

std::optional<std::string> trimmed_machine_id(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return std::nullopt;
    const auto last = text.find_last_not_of(kSpace);
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace vantil::os
