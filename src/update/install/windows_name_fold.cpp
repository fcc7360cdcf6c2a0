/*
 * Reduces file names to upper-case UTF-16 keys that can be compared for equality. The public
 * functions start from windows_fold, so letter case and trailing dots or spaces are gone before a
 * short alias is considered. short_alias_keys derives keys from a long name and alias_shape
 * derives them from a name with a tilde and number; a match between like fields means the alias
 * could stand for the long name.
 */
#include "update/install/windows_name_fold.hpp"

#include <algorithm>

#include "os/native_text.hpp"

namespace vantil::update {
namespace {

char16_t upcase(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
    // The runs are sorted by their first unit.
    const auto* end = detail::kUpcaseRuns + detail::kUpcaseRunCount;
    // upper_bound finds the first run that starts after `c`, so the run before it is the one
    // candidate.
    const auto* run = std::upper_bound(detail::kUpcaseRuns, end, c,
                                       [](char16_t unit, const detail::UpcaseRun& r) { return unit < r.first; });
    if (run == detail::kUpcaseRuns) return c;
    --run;
    const int offset = c - run->first;
    // With stride 2 and count 3, offsets 0, 2 and 4 are mapped; offset 1 fails the remainder test
    // and offset 6 the count test.
    if (offset % run->stride != 0 || offset / run->stride >= run->count) return c;
    return static_cast<char16_t>(c + run->delta);
}

std::u16string upper(std::string_view name) {
    std::u16string out = os::utf8_to_utf16(name);
    for (auto& c : out) c = upcase(c);
    return out;
}

// Expects upper-cased input: lower-case letters, dots and spaces are refused.
bool is_83_char(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return true;
    return std::u16string_view(u"!#$%&'()-@^_`{}~").find(c) != std::u16string_view::npos;
}

// A name Windows keeps as its own short name: base of 1 to 8 and extension of up to 3 valid characters.
bool is_valid_83(const std::u16string& name) {
    // Splitting at the first dot leaves a second dot in the extension, where is_83_char refuses
    // it.
    const std::size_t dot = name.find(u'.');
    const std::u16string_view base = std::u16string_view(name).substr(0, dot);
    const std::u16string_view ext =
        dot == std::u16string::npos ? std::u16string_view() : std::u16string_view(name).substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (dot != std::u16string::npos && ext.empty()) return false;
    return std::all_of(base.begin(), base.end(), is_83_char) && std::all_of(ext.begin(), ext.end(), is_83_char);
}

char16_t as_83(char16_t c) {
    return is_83_char(c) ? c : u'_';
}

}  // namespace

// A name of nothing but dots and spaces folds to the empty key.
std::u16string windows_fold(std::string_view name) {
    std::u16string out = upper(name);
    while (!out.empty() && (out.back() == u'.' || out.back() == u' ')) out.pop_back();
    return out;
}

ShortAliasKeys short_alias_keys(std::string_view long_name) {
    const std::u16string name = windows_fold(long_name);
    if (is_valid_83(name)) return {};
    std::u16string base, ext;
    const std::size_t dot = name.rfind(u'.');
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (c == u' ') continue;
        if (dot != std::u16string::npos && i > dot) {
            if (ext.size() < 3) ext += as_83(c);
        } else if (c != u'.') {
            base += as_83(c);
        }
    }
    // "Setup Installer.config" gives "SETUPI.CON" and "SE.CON". The dot is added even without an
    // extension, as in alias_shape, so that the keys compare equal.
    return {base.substr(0, 6) + u"." + ext, base.substr(0, 2) + u"." + ext};
}

AliasShape alias_shape(std::string_view name_text) {
    const std::u16string name = windows_fold(name_text);
    const std::size_t dot = name.rfind(u'.');
    const std::u16string base = name.substr(0, dot);
    const std::u16string ext = dot == std::u16string::npos ? std::u16string() : name.substr(dot + 1);
    const std::size_t tilde = base.rfind(u'~');
    if (base.size() > 8 || ext.size() > 3 || tilde == std::u16string::npos || tilde == 0 || tilde + 1 == base.size()) {
        return {};
    }
    if (!std::all_of(base.begin() + static_cast<std::ptrdiff_t>(tilde) + 1, base.end(),
                     [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
        return {};
    }
    const std::u16string prefix = base.substr(0, tilde);
    AliasShape shape;
    shape.six = prefix + u"." + ext;
    const auto is_hex = [](char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); };
    // "SE1A2B~5.EXE" has four hex digits after its first two characters, so it yields "SE1A2B.EXE"
    // and also "SE.EXE"; "SETUPI~1.EXE" yields just "SETUPI.EXE".
    if (prefix.size() == 6 && std::all_of(prefix.begin() + 2, prefix.end(), is_hex)) {
        shape.two = prefix.substr(0, 2) + u"." + ext;
    }
    return shape;
}

}  // namespace vantil::update
