/*
 * Searches backwards for the archive's end record, takes the entry count and directory size from
 * it or from a ZIP64 end record, then walks the headers and looks for a zero byte in each stored
 * name. A header that does not fit discards the flags gathered so far. The result therefore covers
 * the full count or is empty, as it also is for a count of zero.
 */
#include "update/install/zip_raw_names.hpp"

#include <algorithm>
#include <cstdint>

namespace vantil::update {
namespace {

// Little-endian: the bytes 34 12 give 0x1234. The caller checks the bounds.
std::uint64_t read_le(std::span<const unsigned char> b, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

bool signature_at(std::span<const unsigned char> b, std::size_t at, unsigned char c, unsigned char d) {
    return at + 4 <= b.size() && b[at] == 'P' && b[at + 1] == 'K' && b[at + 2] == c && b[at + 3] == d;
}

}  // namespace

std::vector<bool> names_holding_nul(std::span<const unsigned char> b) {
    if (b.size() < 22) return {};
    // The end record is in the last 22 + 65535 bytes.
    std::size_t eocd = b.size() - 22;
    // For 70000 bytes the search runs from 69978 down to 4443.
    const std::size_t lowest = b.size() > 22 + 65535 ? b.size() - 22 - 65535 : 0;
    while (!signature_at(b, eocd, 5, 6)) {
        if (eocd == lowest) return {};
        --eocd;
    }
    std::uint64_t count = read_le(b, eocd + 10, 2);
    std::uint64_t size = read_le(b, eocd + 12, 4);
    std::size_t end = eocd;
    // A field filled with ones means the real value is in the ZIP64 record, whose 20-byte locator
    // stands right before this one.
    if ((count == 0xFFFF || size == 0xFFFFFFFF) && eocd >= 20 && signature_at(b, eocd - 20, 6, 7)) {
        const std::uint64_t at = read_le(b, eocd - 20 + 8, 8);
        // The ZIP64 end record sits right before its locator when nothing precedes the archive.
        const std::size_t record = eocd - 20 >= 56 ? eocd - 20 - 56 : 0;
        const std::size_t found = signature_at(b, record, 6, 6) ? record : static_cast<std::size_t>(at);
        if (!signature_at(b, found, 6, 6) || found + 56 > b.size()) return {};
        count = read_le(b, found + 32, 8);
        size = read_le(b, found + 40, 8);
        end = found;
    }
    if (size > end) return {};
    // Counted back from the end record, so bytes put before the archive do not shift it: end 1000
    // and size 150 give 850.
    std::size_t at = end - static_cast<std::size_t>(size);
    std::vector<bool> out;
    // The count is only the archive's claim, so it may not dictate the allocation.
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, 1 << 20)));
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!signature_at(b, at, 1, 2) || at + 46 > end) return {};
        const std::size_t name_length = read_le(b, at + 28, 2);
        const std::size_t extra_length = read_le(b, at + 30, 2);
        const std::size_t comment_length = read_le(b, at + 32, 2);
        if (at + 46 + name_length > end) return {};
        const auto name = b.subspan(at + 46, name_length);
        out.push_back(std::find(name.begin(), name.end(), 0) != name.end());
        at += 46 + name_length + extra_length + comment_length;
    }
    return out;
}

}  // namespace vantil::update
