#pragma once
// Outside input quoted in a message (a URL, a signature text, a key of a document) is cut to a
// readable length: a hostile megabyte must not travel in every error.

#include <cstddef>
#include <string>
#include <string_view>

namespace vantil::os {

// Longer than any real URL or signature text, so that those are quoted whole.
inline constexpr std::size_t kMaxQuoted = 1024;

// The text itself when it is short enough; otherwise its first bytes (never ending inside a
// UTF-8 sequence) followed by "... (N bytes)".
[[nodiscard]] inline std::string excerpt(std::string_view text, std::size_t max = kMaxQuoted) {
    if (text.size() <= max) return std::string(text);
    std::size_t cut = max;
    // Step back over continuation bytes to the start of the sequence they belong to.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace vantil::os
