/*
 * Splits a configured value into views of its key texts.
 */
#include "update/signature/trusted_keys.hpp"

#include "update/signature/minisign_text.hpp"

namespace vantil::update {

std::vector<std::string_view> split_trusted_keys(std::string_view value) {
    if (value.find('\n') == std::string_view::npos) return {value};
    // No text has more lines than bytes, so this limit drops none.
    return minisign_lines(value, value.size());
}

}  // namespace vantil::update
