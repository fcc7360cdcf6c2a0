/*
 * Works on the text of the path alone, without asking the file system: the first characters decide
 * the prefix and the index where the components begin, and a single loop then appends the
 * components that remain.
 */
#include "update/install/long_path_win32.hpp"

#include <string_view>
#include <vector>

namespace vantil::update::fs {
namespace {

bool is_separator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

}  // namespace

std::wstring long_path_form(const std::wstring& path) {
    std::wstring prefix;
    std::size_t rest = 0;
    if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) return path;
    if (path.size() >= 3 && path[1] == L':' && is_separator(path[2])) {
        prefix = L"\\\\?\\" + path.substr(0, 2);
        rest = 2;
    } else if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
        prefix = L"\\\\?\\UNC";
        rest = 1;
    } else {
        return path;
    }
    std::wstring out = prefix;
    // Holds the length `out` had before each kept component, so ".." can cut back to it: C:\a\..\b
    // grows to \\?\C:\a, shrinks to \\?\C: and ends as \\?\C:\b. With nothing left to cut, ".." is
    // dropped.
    std::vector<std::size_t> starts;
    std::size_t i = rest;
    while (i < path.size()) {
        while (i < path.size() && is_separator(path[i])) ++i;
        std::size_t end = i;
        while (end < path.size() && !is_separator(path[end])) ++end;
        const std::wstring_view part(path.data() + i, end - i);
        if (part == L"..") {
            if (!starts.empty()) {
                out.resize(starts.back());
                starts.pop_back();
            }
        } else if (!part.empty() && part != L".") {
            starts.push_back(out.size());
            out += L'\\';
            out += part;
        }
        i = end;
    }
    if (starts.empty()) out += L'\\';  // a drive's or share's root
    return out;
}

}  // namespace vantil::update::fs
