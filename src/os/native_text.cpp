/*
 * Converts between UTF-8 and UTF-16 one code point at a time and checks or repairs UTF-8. Two
 * decoders find the code points and the ill-formed places, and two encoders append the result. The
 * lenient functions put U+FFFD where the input is ill-formed, while the strict conversion and the
 * validity check report it instead.
 */
#include "os/native_text.hpp"

namespace vantil::os {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The lead byte carries the length and the top bits, each later byte six more: U+20AC becomes E2
// 82 AC.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void append_utf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // The 20 bits left after the subtraction are split in halves: U+1F600 leaves 0xF600,
        // giving D83D DE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Decodes one code point of UTF-8 at `i`; advances `i` past it, or past the maximal ill-formed
// subpart (the Unicode "substitution of maximal subparts" practice) and yields nullopt.
std::optional<char32_t> next_utf8(std::string_view in, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(in[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int length = 0;
    char32_t cp = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // C0 and C1 could only start overlong forms, and bytes from F5 up would exceed U+10FFFF, so
    // neither is a lead byte.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, cp = b0 & 0x0F;
        // A smaller second byte would be an overlong form of a code point below 0x800; the F0
        // limit does the same for 0x10000.
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        ++i;
        return std::nullopt;
    }
    ++i;
    for (int k = 1; k < length; ++k) {
        if (i >= in.size()) return std::nullopt;
        const auto b = static_cast<unsigned char>(in[i]);
        const unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
        // The offending byte is not consumed, as it may start the next character: E2 82 41 yields
        // one failure, then "A".
        if (b < min || b > max) return std::nullopt;
        cp = (cp << 6) | (b & 0x3F);
        ++i;
    }
    return cp;
}

// Passes each code point to the sink and carries on after an unpaired surrogate, which goes in as
// U+FFFD; the result is false if there was one.
template <class Sink>
bool decode_utf16(std::u16string_view in, Sink&& sink) {
    bool clean = true;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char16_t u = in[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            sink(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (in[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            clean = false;
            sink(kReplacement);
        } else {
            sink(u);
        }
    }
    return clean;
}

}  // namespace

std::string utf16_to_utf8(std::u16string_view in) {
    std::string out;
    out.reserve(in.size());
    decode_utf16(in, [&](char32_t cp) { append_utf8(out, cp); });
    return out;
}

std::optional<std::string> utf16_to_utf8_strict(std::u16string_view in) {
    std::string out;
    out.reserve(in.size());
    // The text built so far, replacements included, is dropped when a surrogate is unpaired.
    if (!decode_utf16(in, [&](char32_t cp) { append_utf8(out, cp); })) return std::nullopt;
    return out;
}

std::u16string utf8_to_utf16(std::string_view in) {
    std::u16string out;
    out.reserve(in.size());
    // The loop has no step of its own because next_utf8 moves `i` by at least one byte, even on
    // failure.
    for (std::size_t i = 0; i < in.size();) append_utf16(out, next_utf8(in, i).value_or(kReplacement));
    return out;
}

std::string sanitize_utf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        const std::size_t start = i;
        if (next_utf8(in, i)) {
            // Well-formed sequences are copied byte for byte, so valid input comes back unchanged.
            out.append(in.substr(start, i - start));
        } else {
            append_utf8(out, kReplacement);
        }
    }
    return out;
}

bool is_valid_utf8(std::string_view in) {
    for (std::size_t i = 0; i < in.size();) {
        if (!next_utf8(in, i)) return false;
    }
    return true;
}

}  // namespace vantil::os
