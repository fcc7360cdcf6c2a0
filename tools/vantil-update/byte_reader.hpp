/*
 * Each read asks has first and gives nullopt instead of touching bytes past the end, so callers
 * can pass offsets taken from the data itself. The reader only views the bytes, which must outlive
 * it.
 */
#pragma once
// Little-endian reads at absolute offsets of a byte span, each checked against its end.

#include <cstdint>
#include <optional>
#include <span>

namespace vantil::tool {

class ByteReader {
  public:
    explicit ByteReader(std::span<const unsigned char> bytes) : bytes_(bytes) {}

    [[nodiscard]] bool has(std::uint64_t at, std::uint64_t count) const {
        // Subtracting after the first test keeps a huge count from wrapping around, as at + count
        // could.
        return at <= bytes_.size() && count <= bytes_.size() - at;
    }
    [[nodiscard]] std::optional<std::uint16_t> u16(std::uint64_t at) const {
        if (!has(at, 2)) return std::nullopt;
        return static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
    }
    [[nodiscard]] std::optional<std::uint32_t> u32(std::uint64_t at) const {
        if (!has(at, 4)) return std::nullopt;
        // The top byte is widened before its shift, since 0x80 << 24 does not fit a signed int.
        return static_cast<std::uint32_t>(bytes_[at] | bytes_[at + 1] << 8 | bytes_[at + 2] << 16) |
               static_cast<std::uint32_t>(bytes_[at + 3]) << 24;
    }
    [[nodiscard]] std::optional<std::uint64_t> u64(std::uint64_t at) const {
        const auto low = u32(at);
        const auto high = u32(at + 4);
        if (!low || !high) return std::nullopt;
        return *low | std::uint64_t{*high} << 32;
    }

  private:
    std::span<const unsigned char> bytes_;
};

}  // namespace vantil::tool
