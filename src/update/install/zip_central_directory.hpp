#pragma once
// Our own reading of a ZIP archive's central directory, beside the archive reader's. It gives
// the raw entry names (the reader hands names over as C strings, hiding a NUL byte, and guesses
// their encoding differently), where each entry's bytes lie (to refuse entries that share
// bytes) and the declared sizes (to bound the total before anything is written). The extractor
// refuses an archive on which the two readings disagree.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantil::update {

struct CentralEntry {
    std::string raw_name;  // the stored bytes, NUL bytes included
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t uncompressed_size = 0;
    std::uint64_t local_offset = 0;  // of the local header
    std::uint64_t data_end = 0;      // one past the entry's compressed data
};

// The entries in central-directory order, or the reason the directory cannot be read.
// Every offset and length is checked against the archive without any sum that could wrap.
std::expected<std::vector<CentralEntry>, std::string> read_central_directory(std::span<const unsigned char> archive);

// An entry name as text: the stored bytes when they are well-formed UTF-8 (whatever the
// archive's flag says), else the bytes read as code page 437.
std::string decode_entry_name(std::string_view raw);

// The first pair of entries whose bytes overlap, as indexes into `entries`; none when every
// entry has bytes of its own.
struct Overlap {
    std::size_t first;
    std::size_t second;
};
std::optional<Overlap> find_overlap(std::span<const CentralEntry> entries);

}  // namespace vantil::update
