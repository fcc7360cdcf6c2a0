// The DigitalSignature stream of a Windows Installer package, a compound file: the header names
// the sector size and the sectors of the allocation table (the first 109 in the header, the
// rest in a chain of DIFAT sectors); the directory's root storage lists the streams as a tree of
// siblings; a stream below the cut-off size lives in the mini stream with its own table.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "authenticode.hpp"
#include "byte_reader.hpp"

namespace vantil::tool {
namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kNoStream = 0xFFFFFFFFu;
constexpr std::size_t kEntrySize = 128;
// The largest 64-bit value: no output ever reaches it, so chain() runs on until the end marker.
constexpr std::uint64_t kWholeChain = ~std::uint64_t{0};

// Reads one stream out of a compound file held in memory. The calls build on each other: open()
// loads the allocation table, read_directory() needs that table to follow the directory's chain,
// and find_root_stream() and stream() need the directory. Each step that can fail returns false
// with the reason in `error`.
class CompoundFile {
  public:
    explicit CompoundFile(std::span<const unsigned char> file) : file_(file), in_(file) {}

    bool open(std::string& error) {
        static constexpr unsigned char kMagic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        // The 512-byte minimum covers each fixed header field read below; the last of the 109
        // table slots ends at 0x4C + 4 * 109 = 512.
        if (file_.size() < 512 || !std::equal(std::begin(kMagic), std::end(kMagic), file_.begin()))
            return fail(error, "no compound-file header");
        const auto shift = in_.u16(0x1E);
        const auto mini_shift = in_.u16(0x20);
        if (*shift != 9 && *shift != 12) return fail(error, "an unknown sector size");
        // A shift of 6 means 64-byte mini sectors, the unit that stream() passes to chain() as a
        // literal.
        if (*mini_shift != 6) return fail(error, "an unknown mini-sector size");
        sector_size_ = std::size_t{1} << *shift;
        directory_start_ = *in_.u32(0x30);
        cutoff_ = *in_.u32(0x38);
        mini_fat_start_ = *in_.u32(0x3C);
        const std::uint32_t fat_sectors = *in_.u32(0x2C);
        std::uint32_t difat = *in_.u32(0x44);
        if (fat_sectors > sector_count()) return fail(error, "more allocation sectors than the file holds");
        std::vector<std::uint32_t> fat_list;
        for (std::uint32_t i = 0; i < 109 && fat_list.size() < fat_sectors; ++i)
            fat_list.push_back(*in_.u32(0x4C + 4 * i));
        // The last slot of a DIFAT sector links to the next one, so a 512-byte sector lists 512 /
        // 4 - 1 = 127 allocation sectors.
        const std::size_t per_difat = sector_size_ / 4 - 1;
        for (std::uint32_t steps = 0; fat_list.size() < fat_sectors; ++steps) {
            if (difat >= sector_count() || steps > sector_count()) return fail(error, "a broken DIFAT chain");
            const std::uint64_t at = sector_offset(difat);
            for (std::size_t i = 0; i < per_difat && fat_list.size() < fat_sectors; ++i)
                fat_list.push_back(*in_.u32(at + 4 * i));
            difat = *in_.u32(at + 4 * per_difat);
        }
        // The order of the list matters: fat_ is indexed by sector number. With 512-byte sectors
        // each allocation sector describes 128 sectors, so the entry for sector 130 is slot 2 of
        // the second one listed.
        for (const std::uint32_t sector : fat_list) {
            if (sector >= sector_count()) return fail(error, "an allocation sector outside the file");
            const std::uint64_t at = sector_offset(sector);
            for (std::size_t i = 0; i < sector_size_ / 4; ++i) fat_.push_back(*in_.u32(at + 4 * i));
        }
        return true;
    }

    // The bytes of the chain from `start` in the table `table` of units of `unit` bytes taken
    // from `source`, cut to `size` (kWholeChain: to the chain's end).
    bool chain(const std::vector<std::uint32_t>& table, std::uint32_t start, std::uint64_t size, std::size_t unit,
               std::span<const unsigned char> source, bool sectors, std::string& out, std::string& error) const {
        out.clear();
        std::uint32_t at = start;
        for (std::size_t steps = 0; at != kEndOfChain; ++steps) {
            // A chain without a loop cannot have more links than the table has entries, so the
            // step count ends a circular one.
            if (at >= table.size() || steps >= table.size()) return fail(error, "a broken sector chain");
            // With `sectors` set, units are file sectors, counted from behind the header;
            // otherwise they are counted from the start of `source`, so mini sector 3 begins at
            // byte 192.
            const std::uint64_t offset = sectors ? sector_offset(at) : std::uint64_t{at} * unit;
            if (offset > source.size()) return fail(error, "a sector outside the file");
            // The last unit may be cut off by the end of the source; what is there is taken, and
            // the size check below decides whether it suffices.
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(unit, source.size() - offset));
            out.append(reinterpret_cast<const char*>(source.data() + offset), take);
            // Leaving before the next link is read means that a stream with enough bytes does not
            // depend on how its chain goes on.
            if (out.size() >= size) break;
            at = table[at];
        }
        if (size == kWholeChain) return true;
        if (out.size() < size) return fail(error, "a stream shorter than its directory entry says");
        out.resize(static_cast<std::size_t>(size));
        return true;
    }

    bool read_directory(std::string& error) {
        std::string bytes;
        if (!chain(fat_, directory_start_, kWholeChain, sector_size_, file_, true, bytes, error)) return false;
        // Drops an incomplete last entry, so that 300 bytes become 256, or two entries. Any id
        // below entry_count() then has all its 128 bytes.
        bytes.resize(bytes.size() / kEntrySize * kEntrySize);
        directory_ = std::move(bytes);
        // Entry 0 is the root, which find_root_stream() and stream() read without a check of their
        // own.
        if (directory_.empty()) return fail(error, "an empty directory");
        return true;
    }

    // The directory entry of the root storage's stream `name` (UTF-16 units), or -1.
    long find_root_stream(std::u16string_view name) const {
        const ByteReader dir(as_bytes(directory_));
        // The walk follows the sibling links on both sides and does not rely on the tree's sort
        // order. Child links of other entries are not followed, so a stream inside a nested
        // storage is not found.
        std::vector<std::uint32_t> pending{*dir.u32(76)};  // the root's child
        std::set<std::uint32_t> seen;
        while (!pending.empty()) {
            const std::uint32_t id = pending.back();
            pending.pop_back();
            // `seen` keeps sibling links that form a loop from running forever.
            if (id == kNoStream || id >= entry_count() || !seen.insert(id).second) continue;
            const std::uint64_t at = std::uint64_t{id} * kEntrySize;
            const std::uint16_t length = *dir.u16(at + 64);
            std::u16string entry_name;
            // The length is in bytes and includes the terminator. A two-letter name has length 6:
            // units at 0 and 2 are taken, and 4 is not, since 4 + 2 < 6 fails. The bound of 64
            // keeps a false length inside the name field.
            for (std::uint16_t i = 0; i + 2 < length && i < 64; i += 2) entry_name += char16_t(*dir.u16(at + i));
            // The remainder keeps the low byte, the entry's type, where 2 is a stream; a storage
            // with the same name is passed over.
            if (*dir.u16(at + 66) % 256 == 2 && entry_name == name) return static_cast<long>(id);
            pending.push_back(*dir.u32(at + 68));
            pending.push_back(*dir.u32(at + 72));
        }
        return -1;
    }

    // `id` must come from find_root_stream() and not be -1, as it is not checked here.
    bool stream(long id, std::string& out, std::string& error) const {
        const ByteReader dir(as_bytes(directory_));
        const std::uint64_t at = std::uint64_t(id) * kEntrySize;
        std::uint64_t size = *dir.u64(at + 120);
        // With 512-byte sectors only the low half of the size field counts: 0x100001800 is read as
        // 0x1800, or 6144 bytes.
        if (sector_size_ == 512) size &= 0xFFFFFFFFu;
        if (size > file_.size()) return fail(error, "a stream larger than the file");
        const std::uint32_t start = *dir.u32(at + 116);
        // The header's cut-off decides which table `start` refers to. With a cut-off of 4096, a
        // stream of 4096 bytes is in ordinary sectors and one of 4095 is in the mini stream.
        if (size >= cutoff_) return chain(fat_, start, size, sector_size_, file_, true, out, error);
        // The mini stream is the root entry's stream; its table is a chain of its own.
        std::string mini_stream;
        std::string all_table;
        std::uint64_t root_size = *dir.u64(120);
        if (sector_size_ == 512) root_size &= 0xFFFFFFFFu;
        // Both the mini stream and its table are themselves stored in ordinary sectors, so they
        // are gathered through fat_ before the mini chain can be followed.
        if (!chain(fat_, *dir.u32(116), root_size, sector_size_, file_, true, mini_stream, error) ||
            !chain(fat_, mini_fat_start_, kWholeChain, sector_size_, file_, true, all_table, error))
            return false;
        std::vector<std::uint32_t> mini_fat;
        const ByteReader table(as_bytes(all_table));
        for (std::size_t i = 0; i + 4 <= all_table.size(); i += 4) mini_fat.push_back(*table.u32(i));
        return chain(mini_fat, start, size, 64, as_bytes(mini_stream), false, out, error);
    }

  private:
    static bool fail(std::string& error, const char* text) {
        error = text;
        return false;
    }
    static std::span<const unsigned char> as_bytes(const std::string& text) {
        return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
    }
    [[nodiscard]] std::uint64_t sector_count() const { return file_.size() / sector_size_; }
    [[nodiscard]] std::uint64_t sector_offset(std::uint32_t sector) const {
        // The header takes up the first sector's space, so sector 0 starts at byte 512 or 4096.
        // Widening before the addition keeps the largest sector number from wrapping to 0.
        return (std::uint64_t{sector} + 1) * sector_size_;
    }
    [[nodiscard]] std::uint32_t entry_count() const {
        return static_cast<std::uint32_t>(directory_.size() / kEntrySize);
    }

    // A view only: the caller's bytes must outlive this object.
    std::span<const unsigned char> file_;
    ByteReader in_;
    std::size_t sector_size_ = 512;
    std::uint32_t directory_start_ = 0;
    std::uint32_t cutoff_ = 4096;
    std::uint32_t mini_fat_start_ = kEndOfChain;
    // For each sector, the number of the one that follows it in its chain.
    std::vector<std::uint32_t> fat_;
    std::string directory_;
};

}  // namespace

std::span<const unsigned char> msi_signature(std::span<const unsigned char> file, std::string& error,
                                             std::string& buffer) {
    CompoundFile compound(file);
    if (!compound.open(error) || !compound.read_directory(error)) return {};
    const long id = compound.find_root_stream(u"\u0005DigitalSignature");
    // No such stream means an unsigned package: the result is empty and `error` stays untouched,
    // unlike in the failures around it.
    if (id < 0) return {};
    if (!compound.stream(id, buffer, error)) return {};
    // Without an error here the caller would take the empty result for a package with no
    // signature.
    if (buffer.empty()) {
        error = "an empty DigitalSignature stream";
        return {};
    }
    return {reinterpret_cast<const unsigned char*>(buffer.data()), buffer.size()};
}

}  // namespace vantil::tool
