/*
 * Picks the installer out of a directory listing in two steps of different strictness. Entries are
 * first gathered by extension in any letter case and by being regular files; a lone survivor must
 * then have its extension in exact lower case, which also decides its kind. A listing error,
 * several candidates or no usable one each end in a failure.
 */
#include "update/install/installer_search.hpp"

#include <algorithm>
#include <vector>

#include "os/native_text.hpp"
#include "update/install/install_fs.hpp"
#include "update/install/io_message.hpp"

namespace vantil::update {
namespace {

bool is_candidate_extension(std::string_view extension) {
    const auto lower = [](std::string_view s) {
        std::string out(s);
        for (auto& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        return out;
    };
    const std::string e = lower(extension);
    return e == "exe" || e == "msi";
}

}  // namespace

std::string_view name_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // "setup.tar.exe" gives "exe", while ".exe" gives nothing because its only dot comes first.
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

Result<FoundInstaller> find_installer(const std::filesystem::path& directory) {
    auto names = fs::list_directory(directory);
    if (!names) return std::unexpected(io_error(names.error()));
    // Listing order differs between file systems, so more than one possible installer (in any
    // letter case) is refused rather than chosen by it.
    std::vector<std::pair<std::string, os::NativeString>> candidates;
    for (const auto& native : *names) {
        std::string name = os::native_to_utf8(native);
        if (!is_candidate_extension(name_extension(name))) continue;
        // Only a regular file, once links are followed, can be started.
        if (!fs::is_regular_file(directory / native)) continue;
        // Both forms are kept: the text serves comparison and messages, the native name builds the
        // path, since the text can hold U+FFFD for broken parts.
        candidates.emplace_back(std::move(name), native);
    }
    if (candidates.size() > 1) {
        // Sorting makes the message the same whatever the listing order.
        std::sort(candidates.begin(), candidates.end());
        std::string list;
        for (const auto& [name, native] : candidates) list += (list.empty() ? "\"" : ", \"") + name + "\"";
        return fail(ErrorKind::InstallerNotInArchive, "more than one installer in the archive: " + list);
    }
    if (candidates.size() == 1) {
        const auto& [name, native] = candidates.front();
        // A lone "Setup.EXE" is a candidate but matches neither test here, so it falls through to
        // the not-found failure.
        const std::string_view extension = name_extension(name);
        if (extension == "exe") return FoundInstaller{InstallerKind::Nsis, directory / native};
        if (extension == "msi") return FoundInstaller{InstallerKind::Msi, directory / native};
    }
    return fail(ErrorKind::InstallerNotInArchive, "binary for the current target not found in the archive");
}

}  // namespace vantil::update
