#include "update/install/zip_central_directory.hpp"

#include <algorithm>
#include <array>
#include <numeric>

#include "os/native_text.hpp"

namespace vantil::update {
namespace {

constexpr std::size_t kEndRecord = 22;
constexpr std::size_t kMaxComment = 0xFFFF;
constexpr std::size_t kZip64Locator = 20;
constexpr std::size_t kZip64EndRecord = 56;
constexpr std::size_t kCentralHeader = 46;
constexpr std::size_t kLocalHeader = 30;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
// A comment can be made to hold many records that each look like the archive's end; each costs
// a reading of the directory, so only the nearest few are tried.
constexpr int kMaxEndRecordsTried = 16;

// Bytes 0x80 to 0xFF of code page 437; bytes below 0x80 are ASCII.
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Bounds-checked little-endian reads. `fits(at, n)` never adds two untrusted numbers.
class Bytes {
  public:
    explicit Bytes(std::span<const unsigned char> b) : b_(b) {}
    [[nodiscard]] std::uint64_t size() const { return b_.size(); }
    [[nodiscard]] bool fits(std::uint64_t at, std::uint64_t n) const { return at <= b_.size() && n <= b_.size() - at; }
    // Callers check fits(at, bytes) first.
    [[nodiscard]] std::uint64_t le(std::uint64_t at, int bytes) const {
        std::uint64_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | b_[static_cast<std::size_t>(at) + static_cast<std::size_t>(i)];
        return v;
    }
    [[nodiscard]] bool signature(std::uint64_t at, unsigned char c, unsigned char d) const {
        return fits(at, 4) && b_[at] == 'P' && b_[at + 1] == 'K' && b_[at + 2] == c && b_[at + 3] == d;
    }
    [[nodiscard]] std::string_view text(std::uint64_t at, std::uint64_t n) const {
        return {reinterpret_cast<const char*>(b_.data()) + at, static_cast<std::size_t>(n)};
    }

  private:
    std::span<const unsigned char> b_;
};

struct Directory {
    std::uint64_t count = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    bool zip64 = false;
};

using Failure = std::unexpected<std::string>;

// The end record at `eocd` and, when a ZIP64 locator stands right before it, the ZIP64 end
// record it points to: where the directory lies and how many entries it holds.
std::expected<Directory, std::string> directory_at(const Bytes& b, std::uint64_t eocd) {
    if (b.le(eocd + 4, 2) != 0 || b.le(eocd + 6, 2) != 0) return Failure("Multi-disk archives are not supported");
    Directory d;
    d.count = b.le(eocd + 10, 2);
    if (b.le(eocd + 8, 2) != d.count) return Failure("Entry counts in the end record disagree");
    d.size = b.le(eocd + 12, 4);
    d.offset = b.le(eocd + 16, 4);
    std::uint64_t directory_end_limit = eocd;
    if (eocd >= kZip64Locator && b.signature(eocd - kZip64Locator, 6, 7)) {
        const std::uint64_t locator = eocd - kZip64Locator;
        const std::uint64_t record = b.le(locator + 8, 8);
        // The record must lie wholly before its locator.
        if (record > locator || kZip64EndRecord > locator - record || !b.signature(record, 6, 6)) {
            return Failure("Invalid ZIP64 end of central directory record");
        }
        if (b.le(record + 16, 4) != 0 || b.le(record + 20, 4) != 0) {
            return Failure("Multi-disk archives are not supported");
        }
        d.count = b.le(record + 24, 8);
        if (b.le(record + 32, 8) != d.count) return Failure("Entry counts in the end record disagree");
        d.size = b.le(record + 40, 8);
        d.offset = b.le(record + 48, 8);
        d.zip64 = true;
        directory_end_limit = record;
    }
    if (d.offset > directory_end_limit || d.size > directory_end_limit - d.offset) {
        return Failure("Central directory lies outside the archive");
    }
    if (d.zip64 && d.count > d.size / kCentralHeader) return Failure("Central directory is too small for its entries");
    return d;
}

// The ZIP64 extra field of a central header: the values stored as all ones are read from it,
// in the fixed order uncompressed size, compressed size, local header offset.
bool read_zip64_extra(const Bytes& b, std::uint64_t extra, std::uint64_t extra_end, CentralEntry& e,
                      bool need_uncompressed, bool need_compressed, bool need_offset) {
    std::uint64_t at = extra;
    while (extra_end - at >= 4) {
        const auto id = static_cast<std::uint16_t>(b.le(at, 2));
        const std::uint64_t length = b.le(at + 2, 2);
        if (length > extra_end - at - 4) return false;
        if (id == kZip64ExtraId) {
            std::uint64_t field = at + 4;
            const std::uint64_t field_end = field + length;
            const auto take = [&](std::uint64_t& out) {
                if (field_end - field < 8) return false;
                out = b.le(field, 8);
                field += 8;
                return true;
            };
            if (need_uncompressed && !take(e.uncompressed_size)) return false;
            if (need_compressed && !take(e.compressed_size)) return false;
            if (need_offset && !take(e.local_offset)) return false;
            return true;
        }
        at += 4 + length;
    }
    return false;
}

// One central header at `at`, which must end by `end`; `at` moves past it.
std::expected<CentralEntry, std::string> central_entry(const Bytes& b, std::uint64_t& at, std::uint64_t end) {
    if (at > end || kCentralHeader > end - at || !b.signature(at, 1, 2))
        return Failure("Invalid central directory entry");
    CentralEntry e;
    e.flags = static_cast<std::uint16_t>(b.le(at + 8, 2));
    e.method = static_cast<std::uint16_t>(b.le(at + 10, 2));
    e.crc = static_cast<std::uint32_t>(b.le(at + 16, 4));
    e.compressed_size = b.le(at + 20, 4);
    e.uncompressed_size = b.le(at + 24, 4);
    const std::uint64_t name_length = b.le(at + 28, 2);
    const std::uint64_t extra_length = b.le(at + 30, 2);
    const std::uint64_t comment_length = b.le(at + 32, 2);
    e.local_offset = b.le(at + 42, 4);
    const std::uint64_t variable = name_length + extra_length + comment_length;  // at most 3 * 0xFFFF
    if (variable > end - at - kCentralHeader) return Failure("Invalid central directory entry");
    const std::uint64_t name = at + kCentralHeader;
    e.raw_name = std::string(b.text(name, name_length));
    const bool need_uncompressed = e.uncompressed_size == 0xFFFFFFFF;
    const bool need_compressed = e.compressed_size == 0xFFFFFFFF;
    const bool need_offset = e.local_offset == 0xFFFFFFFF;
    if ((need_uncompressed || need_compressed || need_offset) &&
        !read_zip64_extra(b, name + name_length, name + name_length + extra_length, e, need_uncompressed,
                          need_compressed, need_offset)) {
        return Failure("Invalid ZIP64 extra field");
    }
    at += kCentralHeader + variable;
    return e;
}

// Checks the local header of `e` against its central header and finds where its data end.
std::expected<void, std::string> locate_data(const Bytes& b, CentralEntry& e, std::uint64_t directory_offset) {
    const std::uint64_t at = e.local_offset;
    if (at > directory_offset || kLocalHeader > directory_offset - at || !b.signature(at, 3, 4)) {
        return Failure("Invalid local file header");
    }
    const std::uint64_t name_length = b.le(at + 26, 2);
    const std::uint64_t extra_length = b.le(at + 28, 2);
    const std::uint64_t data = at + kLocalHeader;
    if (name_length + extra_length > directory_offset - data) return Failure("Invalid local file header");
    // A writer that streams (flag bit 3) may leave the CRC-32 and sizes of the local header zero
    // (some only some of them); ZIP64 sizes read all ones there.
    const bool streamed = (e.flags & 0x0008) != 0;
    const auto agrees = [&](std::uint64_t local, std::uint64_t central, bool may_be_zip64) {
        return local == central || (streamed && local == 0) || (may_be_zip64 && local == 0xFFFFFFFF);
    };
    if (b.text(data, name_length) != e.raw_name || b.le(at + 8, 2) != e.method ||
        !agrees(b.le(at + 14, 4), e.crc, false) || !agrees(b.le(at + 18, 4), e.compressed_size, true) ||
        !agrees(b.le(at + 22, 4), e.uncompressed_size, true)) {
        return Failure("Local file header does not match the central directory");
    }
    const std::uint64_t data_begin = data + name_length + extra_length;
    if (e.compressed_size > directory_offset - data_begin) return Failure("Entry data lie outside the archive");
    e.data_end = data_begin + e.compressed_size;
    return {};
}

std::expected<std::vector<CentralEntry>, std::string> entries_of(const Bytes& b, const Directory& d) {
    std::vector<CentralEntry> entries;
    // Each header takes at least 46 bytes, so the directory's size bounds the count.
    entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(d.count, d.size / kCentralHeader)));
    std::uint64_t at = d.offset;
    const std::uint64_t end = d.offset + d.size;
    while (at < end) {
        auto e = central_entry(b, at, end);
        if (!e) return std::unexpected(e.error());
        if (auto located = locate_data(b, *e, d.offset); !located) return std::unexpected(located.error());
        entries.push_back(std::move(*e));
    }
    // Some writers store only the low 16 bits of a count above 65535 without ZIP64 records.
    const bool count_matches =
        d.zip64 ? entries.size() == d.count : (entries.size() & 0xFFFF) == d.count && entries.size() >= d.count;
    if (!count_matches) return Failure("Entry count does not match the central directory");
    return entries;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::expected<std::vector<CentralEntry>, std::string> read_central_directory(std::span<const unsigned char> archive) {
    const Bytes b(archive);
    if (b.size() < kEndRecord) return Failure("Could not find EOCD");
    // The end record is followed by exactly its comment. Of the candidates, nearest the end
    // first, the first whose directory reads completely is the archive's.
    const std::uint64_t last = b.size() - kEndRecord;
    const std::uint64_t lowest = last > kMaxComment ? last - kMaxComment : 0;
    std::string reason = "Could not find EOCD";
    int tried = 0;
    for (std::uint64_t eocd = last + 1; eocd-- > lowest && tried < kMaxEndRecordsTried;) {
        if (!b.signature(eocd, 5, 6) || b.le(eocd + 20, 2) != last - eocd) continue;
        ++tried;
        auto directory = directory_at(b, eocd);
        if (!directory) {
            reason = directory.error();
            continue;
        }
        auto entries = entries_of(b, *directory);
        if (entries) return entries;
        reason = entries.error();
    }
    return Failure(reason);
}

std::string decode_entry_name(std::string_view raw) {
    if (os::is_valid_utf8(raw)) return std::string(raw);
    std::string out;
    out.reserve(raw.size() * 2);
    for (const char ch : raw) {
        const auto c = static_cast<unsigned char>(ch);
        append_utf8(out, c < 0x80 ? char32_t{c} : char32_t{kCp437High[c - 0x80]});
    }
    return out;
}

std::optional<Overlap> find_overlap(std::span<const CentralEntry> entries) {
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return entries[a].local_offset < entries[b].local_offset; });
    for (std::size_t i = 1; i < order.size(); ++i) {
        const CentralEntry& before = entries[order[i - 1]];
        if (entries[order[i]].local_offset < before.data_end) {
            return Overlap{std::min(order[i - 1], order[i]), std::max(order[i - 1], order[i])};
        }
    }
    return std::nullopt;
}

}  // namespace vantil::update
