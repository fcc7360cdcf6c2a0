/*
 * Keeps headers in a plain vector, so repeated names stay as separate entries, and finds a name by
 * scanning from the front.
 */
#pragma once
// Request headers in the order given. Names compare without regard to ASCII case.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantil::net {

struct Header {
    std::string name;
    std::string value;
};

using HeaderList = std::vector<Header>;

[[nodiscard]] inline bool header_name_equals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds only A to Z, whatever the locale: "ETag" equals "etag", while bytes outside ASCII
        // must match exactly.
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

[[nodiscard]] inline bool has_header(const HeaderList& headers, std::string_view name) {
    for (const auto& h : headers) {
        if (header_name_equals(h.name, name)) return true;
    }
    return false;
}

}  // namespace vantil::net
