/*
 * Decides whether a ZIP entry's name can become a path below a destination on Windows, and splits
 * it into components. entry_components and entry_path_fault make the same walk: refuse a NUL, drop
 * the leading prefix, split at either slash, resolve `.` and `..`, and test the other parts with
 * windows_name_fault. One returns the components, the other the reason for a refusal, so a rule
 * changed in one walk must change in the other as well.
 */
#include "update/install/zip_entry_path.hpp"

#include <algorithm>
#include <array>

#include "os/excerpt.hpp"
#include "os/native_text.hpp"

namespace vantil::update {
namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char ascii_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    }
    return true;
}

bool is_reserved_device_name(std::string_view component) {
    // The extension does not matter: "nul .txt" is cut to "nul ", then to "nul", and is refused.
    std::string_view base = component.substr(0, component.find_first_of(".:"));
    while (!base.empty() && (base.back() == ' ' || base.back() == '.')) base.remove_suffix(1);
    static constexpr std::array<std::string_view, 7> kFixed = {"CON",    "PRN",     "AUX",   "NUL",
                                                               "CONIN$", "CONOUT$", "CLOCK$"};
    for (const auto name : kFixed) {
        if (equals_ignoring_ascii_case(base, name)) return true;
    }
    // The bare stem "COM" is an ordinary name, as are "COM0" and "COM10"; "com1.log" is not.
    if (base.size() < 4) return false;
    const std::string_view stem = base.substr(0, 3);
    if (!equals_ignoring_ascii_case(stem, "COM") && !equals_ignoring_ascii_case(stem, "LPT")) return false;
    const std::string_view digit = base.substr(3);
    if (digit.size() == 1) return digit[0] >= '1' && digit[0] <= '9';
    // Superscript one, two and three, which Windows also takes as port numbers.
    return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

// Moves past `count` components starting at `at` (separators between them included).
std::size_t skip_components(std::string_view name, std::size_t at, int count) {
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            // A name with fewer components than asked for ends the walk at its end, without an
            // error.
            if (at >= name.size() || !is_separator(name[at])) break;
            ++at;
        }
        while (at < name.size() && !is_separator(name[at])) ++at;
    }
    return at;
}

// Length of a leading Windows prefix (drive, share, device) in `name`, separators after it not included.
std::size_t prefix_length(std::string_view name) {
    if (name.size() >= 2 && is_ascii_letter(name[0]) && name[1] == ':') return 2;
    if (name.size() < 2 || !is_separator(name[0]) || !is_separator(name[1])) return 0;
    // "\\server\share", "\\?\C:", "\\?\UNC\server\share", "\\.\device"
    const std::size_t first_end = skip_components(name, 2, 1);
    // In `\\?\C:\a` the prefix ends after `C:`, leaving `\a`. In `\\?\UNC\server\share\a` it takes
    // four components, again leaving `\a`.
    const std::string_view first = name.substr(2, first_end - 2);
    if (first == "?" || first == ".") {
        const std::size_t second_end = skip_components(name, 2, 2);
        // For a bare `\\?` the position after the first component is past the end, and substr
        // would throw; min keeps it within the name.
        const std::string_view second =
            name.substr(std::min(first_end + 1, second_end), second_end - std::min(first_end + 1, second_end));
        if (equals_ignoring_ascii_case(second, "UNC")) return skip_components(name, 2, 4);
        return second_end;
    }
    return skip_components(name, 2, 2);
}

}  // namespace

bool is_valid_windows_name(std::string_view component) {
    return !windows_name_fault(component).has_value();
}

std::optional<std::string> windows_name_fault(std::string_view component) {
    // Must come first, since back() on an empty view is undefined.
    if (component.empty()) return "is empty";
    // Windows drops a trailing dot or space silently, so such a name would land on another.
    if (component.back() == '.') return "ends with a dot, which Windows strips";
    if (component.back() == ' ') return "ends with a space, which Windows strips";
    // The limit counts UTF-16 units, not bytes: 200 letters of two UTF-8 bytes each fit.
    if (os::utf8_to_utf16(component).size() >= 256) return "is longer than the 255 characters Windows allows";
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : component) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
        // characters without this cast.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 32 || c == 127)
            return std::string("holds the control character 0x") + kHex[c >> 4] + kHex[c & 0x0F] +
                   ", which Windows names cannot hold";
        switch (c) {
            case '"':
            case '<':
            case '>':
            case ':':
            case '/':
            case '\\':
            case '|':
            case '?':
            case '*':
                return std::string("holds `") + ch + "`, which Windows names cannot hold";
            default:
                break;
        }
    }
    if (is_reserved_device_name(component)) return std::string("is a Windows device name");
    return std::nullopt;
}

// The parts are views into `path`, which must outlive them. Empty parts are kept: "a//b" gives
// "a", "" and "b", and an empty path gives one empty part.
std::vector<std::string_view> split_components(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || is_separator(path[i])) {
            parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

bool has_root_or_prefix(std::string_view path) {
    // prefix_length reports 0 for a single leading separator, so "/a" needs its own test.
    return (!path.empty() && is_separator(path[0])) || prefix_length(path) > 0;
}

// "a/../b" gives just "b", while "../b" is refused. "/" and "a/.." give an empty list, which is
// not a refusal, so callers must tell it from nullopt.
std::optional<PathComponents> entry_components(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    // An absolute name becomes relative: "C:\x" leaves "\x", whose leading separator yields an
    // empty part that is skipped below.
    name.remove_prefix(prefix_length(name));
    PathComponents out;
    for (const auto part : split_components(name)) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (out.empty()) return std::nullopt;
            out.pop_back();
            continue;
        }
        // Parts are tested before a later `..` can remove them, so "a?/../b" is refused.
        if (!is_valid_windows_name(part)) return std::nullopt;
        out.emplace_back(part);
    }
    return out;
}

std::optional<std::string> entry_path_fault(std::string_view name) {
    std::string shown(name);
    // NUL bytes are replaced in the copy for the message; the test below still looks at `name`.
    for (auto& c : shown) {
        if (c == '\0') c = '?';
    }
    const std::string entry = "entry `" + os::excerpt(shown) + "`";
    if (name.find('\0') != std::string_view::npos) return entry + " holds a NUL byte";
    // Kept from before the prefix is dropped, so that a name with one part is not quoted twice:
    // "con" reads "entry `con` is a Windows device name", "a/con" reads "entry `a/con`: `con` is a
    // Windows device name".
    const std::string_view whole = name;
    name.remove_prefix(prefix_length(name));
    // A count is enough here, as it matches the size of the list entry_components would hold at
    // the same part.
    std::size_t depth = 0;
    for (const auto part : split_components(name)) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (depth == 0) return entry + ": `..` leads out of the destination";
            --depth;
            continue;
        }
        if (auto fault = windows_name_fault(part))
            return (part == whole ? entry : entry + ": `" + os::excerpt(part, 300) + "`") + " " + *fault;
        ++depth;
    }
    return std::nullopt;
}

}  // namespace vantil::update
