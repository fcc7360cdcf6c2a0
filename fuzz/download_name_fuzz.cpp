// Suggested download names: whatever a page suggests, the name is one usable component of a
// path on both systems: never empty or only dots, no separator, no control character, no
// leading dot, no Windows device name, valid UTF-8, and short enough for a numbered copy.
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "os/native_text.hpp"
#include "shell/download_name.hpp"

using namespace vantil;

namespace {

// The Windows device names, read here on their own: the base before the first dot, without
// trailing spaces, in any case.
bool is_device(std::string_view name) {
    std::string base(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (auto& c : base) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (base == device) return true;
    }
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '0' && base[3] <= '9';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view suggested = fuzz::text_of(data, size);
    const std::string name = shell::safe_download_name(suggested);
    const std::string shown = name + "  (from: " + std::string(suggested) + ")";
    fuzz::require(!name.empty(), "never empty", shown);
    fuzz::require(name.find_first_not_of('.') != std::string::npos, "never only dots", shown);
    fuzz::require(name.front() != '.' && name.front() != ' ', "no leading dot or space", shown);
    fuzz::require(name.back() != '.' && name.back() != ' ', "no trailing dot or space", shown);
    fuzz::require(name.find_first_of("/\\") == std::string::npos, "no path separator", shown);
    fuzz::require(name.find_first_of("<>:\"|?*") == std::string::npos, "no character Windows refuses", shown);
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        fuzz::require(u >= 0x20 && u != 0x7F, "no control character", shown);
    }
    fuzz::require(!is_device(name), "no Windows device name", shown);
    fuzz::require(os::is_valid_utf8(name), "valid UTF-8", shown);
    fuzz::require(name.size() <= 201, "at most 200 bytes and a \"_\"", shown);
    // A name already safe stays as it is.
    fuzz::require(shell::safe_download_name(name) == name || name.size() > 200, "a safe name is kept", shown);
    return 0;
}
