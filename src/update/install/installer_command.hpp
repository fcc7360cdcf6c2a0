#pragma once
// The command line handed to the shell for an installer: the program to open and the
// parameters text, both as native strings. Pure text work, the same on every platform.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/native_string.hpp"
#include "update/install/package_preparation.hpp"
#include "update/update_settings.hpp"

namespace vantil::update {

struct InstallerCommand {
    os::NativeString program;
    os::NativeString parameters;  // every argument joined by one space
};

struct InstallerCommandInputs {
    InstallerKind kind = InstallerKind::Nsis;
    os::NativeString installer_path;  // as the record holds it (quoted for msi)
    InstallMode install_mode = InstallMode::Passive;
    std::vector<std::string> installer_args;  // appended unchanged
    os::NativeArgs start_args;                // program path first; never passed on
    bool relaunch = true;
    std::optional<std::string> system_root;  // "SYSTEMROOT" when set and valid Unicode
};

InstallerCommand build_installer_command(const InstallerCommandInputs& inputs);

template <class Char>
inline constexpr Char kNsisSpecials[] = {Char(' '), Char('\t'), Char('/'), Char(0)};

// A start argument as an NSIS installer reads it back: quoted when empty or holding a space,
// tab or "/", inner quotes escaped with their backslashes doubled, trailing backslashes of a
// quoted argument doubled. Works on code units, so unpaired UTF-16 surrogates pass unchanged.
template <class Char>
std::basic_string<Char> escape_nsis_argument(std::basic_string_view<Char> argument) {
    const bool enclose =
        argument.empty() ||
        argument.find_first_of(std::basic_string_view<Char>(kNsisSpecials<Char>)) != std::basic_string_view<Char>::npos;
    std::basic_string<Char> out;
    if (enclose) out += Char('"');
    std::size_t backslashes = 0;
    for (const Char c : argument) {
        if (c == Char('\\')) {
            ++backslashes;
            continue;
        }
        if (c == Char('"')) {
            out.append(backslashes * 2 + 1, Char('\\'));
        } else {
            out.append(backslashes, Char('\\'));
        }
        backslashes = 0;
        out += c;
    }
    out.append(enclose ? backslashes * 2 : backslashes, Char('\\'));
    if (enclose) out += Char('"');
    return out;
}

// A start argument inside the LAUNCHAPPARGS property (already text, U+FFFD for broken parts).
std::string escape_msi_property_argument(std::string_view argument);

}  // namespace vantil::update
