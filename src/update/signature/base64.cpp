/*
 * Decodes and encodes padded Base64, accepting a single spelling for each byte sequence. Decoding
 * checks the whole text first, symbols, then padding, then the last symbol's spare bits, and only
 * then builds bytes, so the conversion loops need no error paths. Both directions work on 24-bit
 * groups of four symbols and three bytes, and share one alphabet.
 */
#include "update/signature/base64.hpp"

#include <array>

namespace vantil::update {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr signed char kNotInAlphabet = -1;

// Inverts the alphabet at compile time; indexing by unsigned char keeps bytes above 127 inside the
// table.
constexpr std::array<signed char, 256> make_values() {
    std::array<signed char, 256> values{};
    values.fill(kNotInAlphabet);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return values;
}
constexpr auto kValues = make_values();

// Only for characters already checked: the -1 marker would become a value with all bits set and
// spoil the group.
unsigned value_of(char c) {
    return static_cast<unsigned>(kValues[static_cast<unsigned char>(c)]);
}

std::unexpected<std::string> refuse(std::string message) {
    return std::unexpected(std::move(message));
}

}  // namespace

std::expected<std::vector<unsigned char>, std::string> base64_decode(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte != '=' && kValues[byte] == kNotInAlphabet)
            return refuse("Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(i) + ".");
    }

    // Everything from the first '=' counts as padding, even other symbols. "TQ=Q" therefore has
    // the expected count of two and is refused only by the search for a non-'=' character below.
    const std::size_t symbols = std::min(text.find('='), text.size());
    const std::size_t padding = text.size() - symbols;
    const std::size_t tail = symbols % 4;
    if (tail == 1 && padding == 0) return refuse("Invalid input length: " + std::to_string(text.size()));
    // Padding must complete the last group exactly and end the text. A full group takes none,
    // and a lone last symbol cannot be completed, so padding after it is surplus.
    const std::size_t needed = tail == 0 ? 0 : 4 - tail;
    if (tail == 1 || padding != needed || text.find_first_not_of('=', symbols) != std::string_view::npos)
        return refuse("Invalid padding");
    if (tail != 0) {
        // Two symbols carry 12 bits for one byte, leaving 4 spare; three carry 18 for two bytes,
        // leaving 2. "TQ==" decodes to "M"; "TR==" would too, but R is 17, whose low bits are not
        // zero, so it is refused.
        const unsigned unused_mask = tail == 2 ? 0x0F : 0x03;
        const char last = text[symbols - 1];
        if ((value_of(last) & unused_mask) != 0)
            return refuse("Invalid last symbol " + std::to_string(static_cast<unsigned char>(last)) + ", offset " +
                          std::to_string(symbols - 1) + ".");
    }

    std::vector<unsigned char> out;
    out.reserve(symbols / 4 * 3 + (tail == 0 ? 0 : tail - 1));
    std::size_t i = 0;
    for (; i + 4 <= symbols; i += 4) {
        const unsigned group =
            value_of(text[i]) << 18 | value_of(text[i + 1]) << 12 | value_of(text[i + 2]) << 6 | value_of(text[i + 3]);
        out.push_back(static_cast<unsigned char>(group >> 16));
        out.push_back(static_cast<unsigned char>(group >> 8));
        out.push_back(static_cast<unsigned char>(group));
    }
    // `i` now stands at the first symbol of the partial group; two symbols give one byte, three
    // give two.
    if (tail >= 2) {
        unsigned group = value_of(text[i]) << 18 | value_of(text[i + 1]) << 12;
        if (tail == 3) group |= value_of(text[i + 2]) << 6;
        out.push_back(static_cast<unsigned char>(group >> 16));
        if (tail == 3) out.push_back(static_cast<unsigned char>(group >> 8));
    }
    return out;
}

std::optional<std::vector<unsigned char>> base64_decode_line(std::string_view line) {
    auto decoded = base64_decode(line);
    if (!decoded) return std::nullopt;
    return std::move(*decoded);
}

std::string base64_encode(std::span<const unsigned char> bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes reserve 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned group = unsigned{bytes[i]} << 16 | unsigned{bytes[i + 1]} << 8 | bytes[i + 2];
        out += kAlphabet[group >> 18 & 63];
        out += kAlphabet[group >> 12 & 63];
        out += kAlphabet[group >> 6 & 63];
        out += kAlphabet[group & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // Missing bytes count as zero, which leaves the last symbol's spare bits zero as the
        // decoder demands. One byte gives two symbols and "==", two give three and "=".
        unsigned group = unsigned{bytes[i]} << 16;
        if (rest == 2) group |= unsigned{bytes[i + 1]} << 8;
        out += kAlphabet[group >> 18 & 63];
        out += kAlphabet[group >> 12 & 63];
        out += rest == 2 ? kAlphabet[group >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace vantil::update
