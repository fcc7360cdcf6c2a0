/*
 * Reads test vectors: JSON parsed from a path that `vectors` resolves, and hexadecimal text as
 * bytes.
 */
#pragma once
// Reading the public test vectors: JSON documents with hexadecimal byte strings.
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "support/test_paths.hpp"

namespace vantil::test {

inline std::vector<unsigned char> unhex(std::string_view hex) {
    std::vector<unsigned char> out;
    // Digits only: `| 0x20` folds 'A' to 'a', so "4F" gives 0x4F.
    const auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    // An odd last digit is dropped.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
    return out;
}

inline nlohmann::json load_vectors(std::string_view relative) {
    return nlohmann::json::parse(read_text(vectors(relative)));
}

}  // namespace vantil::test
