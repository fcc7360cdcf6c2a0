#include "shell/download_name.hpp"

#include <array>

#include "os/native_text.hpp"

namespace vantil::shell {

namespace {

constexpr std::size_t kMaxNameBytes = 200;  // leaves room for " (9999)" and a partial suffix in 255
// U+FFFD, which bytes that are no UTF-8 become.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Extensions that are two parts in the way people read them.
constexpr std::array<std::string_view, 6> kDoubleExtensions = {".tar.gz",  ".tar.bz2", ".tar.xz",
                                                               ".tar.zst", ".tar.lz",  ".tar.z"};

bool ends_with_ci(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    const auto tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const auto a = static_cast<unsigned char>(tail[i]);
        if ((a >= 'A' && a <= 'Z' ? a + 32 : a) != static_cast<unsigned char>(suffix[i])) return false;
    }
    return true;
}

// Names Windows gives to devices, with any extension: a file cannot be called that there.
bool is_device_name(std::string_view name) {
    auto base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    std::string upper;
    for (const char c : base) upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CONIN$" ||
        upper == "CONOUT$") {
        return true;
    }
    if (upper.size() != 4 || (!upper.starts_with("COM") && !upper.starts_with("LPT"))) return false;
    return upper[3] >= '0' && upper[3] <= '9';
}

// Whether what is left names a file: something before its extension.
bool is_usable(std::string_view name) {
    return !name.empty() && name.front() != '.' && name.find_first_not_of(". ") != std::string_view::npos;
}

// Cuts at most `limit` bytes without splitting a UTF-8 sequence.
std::string_view cut_utf8(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
    // Only the last path component counts, whichever separator the page used.
    if (const auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos)
        suggested.remove_prefix(slash + 1);
    // Bytes that are no UTF-8 name nothing: dropped like control characters, as is the
    // replacement character they would become.
    const std::string text = os::sanitize_utf8(suggested);
    std::string name;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) continue;
        if (text.compare(i, kReplacement.size(), kReplacement) == 0) {
            i += kReplacement.size() - 1;
            continue;
        }
        // Characters Windows refuses in names; harmless to avoid everywhere.
        if (std::string_view("<>:\"|?*").find(c) != std::string_view::npos) {
            name += '_';
            continue;
        }
        name += c;
    }
    // No hidden files and no "." or "..".
    const auto first = name.find_first_not_of(". ");
    name = first == std::string::npos ? std::string() : name.substr(first);
    if (name.size() > kMaxNameBytes) {
        const auto dot = name.rfind('.');
        const std::string ext = dot != std::string::npos && name.size() - dot <= 16 ? name.substr(dot) : "";
        name = std::string(cut_utf8(name, kMaxNameBytes - ext.size())) + ext;
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    if (!is_usable(name)) return "download";
    if (is_device_name(name)) name.insert(0, "_");
    return name;
}

std::string free_download_name(std::string_view name, const std::function<bool(std::string_view)>& taken) {
    if (!taken(name)) return std::string(name);
    std::size_t split = std::string_view::npos;
    for (const auto ext : kDoubleExtensions) {
        if (ends_with_ci(name, ext) && name.size() > ext.size()) split = name.size() - ext.size();
    }
    if (split == std::string_view::npos) {
        const auto dot = name.rfind('.');
        split = dot == std::string_view::npos || dot == 0 ? name.size() : dot;
    }
    const auto stem = name.substr(0, split);
    const auto ext = name.substr(split);
    for (int n = 1; n <= 9999; ++n) {
        std::string candidate = std::string(stem) + " (" + std::to_string(n) + ")" + std::string(ext);
        if (!taken(candidate)) return candidate;
    }
    return {};
}

}  // namespace vantil::shell
