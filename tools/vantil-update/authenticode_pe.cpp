// The certificate table of a PE file: the security entry of the optional header's data
// directories gives its file offset and size; its first WIN_CERTIFICATE holds the PKCS#7 data.
#include <cstdint>

#include "authenticode.hpp"
#include "byte_reader.hpp"

namespace vantil::tool {

// Walks from the DOS header to the certificate table with bounds-checked reads and returns a view
// of the first entry's data, past its 8-byte header. The span points into file, so the caller must
// keep those bytes alive. When the headers list no certificate table the span is empty and error
// stays untouched; malformed input sets error.
std::span<const unsigned char> pe_signature(std::span<const unsigned char> file, std::string& error) {
    const ByteReader in(file);
    const auto pe = in.u32(0x3C);
    if (!pe || !in.has(*pe, 24) || in.u32(*pe) != 0x00004550u) {
        error = "no PE header";
        return {};
    }
    const std::uint64_t optional = *pe + 24;
    const auto optional_size = in.u16(*pe + 20);
    const auto magic = in.u16(optional);
    if (!optional_size || !magic || (*magic != 0x10B && *magic != 0x20B)) {
        error = "an optional header of an unknown kind";
        return {};
    }
    // The directories start 112 bytes into a PE32+ header (0x20B) and 96 into a PE32 one; their
    // count is the 4 bytes before them.
    const std::uint64_t directories = optional + (*magic == 0x20B ? 112 : 96);
    const auto count = in.u32(directories - 4);
    constexpr std::uint32_t kSecurity = 4;
    // Entry 4 ends 40 bytes into the directories, so a PE32+ optional header needs at least 152
    // bytes to hold it.
    if (!count || *count <= kSecurity || directories + (kSecurity + 1) * 8 > optional + *optional_size) return {};
    const auto offset = in.u32(directories + kSecurity * 8);
    const auto size = in.u32(directories + kSecurity * 8 + 4);
    if (!offset || !size) {
        error = "a truncated optional header";
        return {};
    }
    if (*offset == 0 && *size == 0) return {};
    if (*size < 8 || !in.has(*offset, *size)) {
        error = "a certificate table outside the file";
        return {};
    }
    const auto length = in.u32(*offset);
    const auto revision = in.u16(*offset + 4);
    const auto type = in.u16(*offset + 6);
    constexpr std::uint16_t kPkcsSignedData = 2;
    if (!length || *length < 8 || *length > *size || !type || *type != kPkcsSignedData || !revision) {
        error = "a certificate table that holds no PKCS#7 signature";
        return {};
    }
    return file.subspan(*offset + 8, *length - 8);
}

}  // namespace vantil::tool
