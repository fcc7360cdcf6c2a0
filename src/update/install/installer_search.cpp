#include "update/install/installer_search.hpp"

#include "os/native_text.hpp"
#include "update/install/install_fs.hpp"
#include "update/install/io_message.hpp"

namespace vantil::update {

std::string_view name_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

Result<FoundInstaller> find_installer(const std::filesystem::path& directory) {
    auto names = fs::list_directory(directory);
    if (!names) return std::unexpected(io_error(names.error()));
    for (const auto& native : *names) {
        const std::string name = os::native_to_utf8(native);
        const std::string_view extension = name_extension(name);
        if (extension == "exe") return FoundInstaller{InstallerKind::Nsis, directory / native};
        if (extension == "msi") return FoundInstaller{InstallerKind::Msi, directory / native};
    }
    return fail(ErrorKind::InstallerNotInArchive, "binary for the current target not found in the archive");
}

}  // namespace vantil::update
