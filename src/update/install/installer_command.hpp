#pragma once
// The command line handed to the shell for an installer: the program to open and the
// parameters text, both as native strings. Pure text work, the same on every platform.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/native_string.hpp"
#include "update/install/package_preparation.hpp"
#include "update/update_error.hpp"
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
    std::vector<std::string> installer_args;  // passed unchanged, before the relaunch part
    os::NativeArgs start_args;                // program path first; never passed on
    bool relaunch = true;
    std::optional<std::string> system_root;  // "SYSTEMROOT" when set and valid Unicode
};

// Refused (Io) when the installer would not read the start arguments back as they are: an NSIS
// installer whose own start-up code would take a switch from them (or would cut the line off
// at its length limit). The update is then not started, silently like every update failure.
Result<InstallerCommand> build_installer_command(const InstallerCommandInputs& inputs);

// The refusal texts.
inline constexpr std::string_view kStartArgumentSwitchText =
    "a start argument would be read as a switch by the installer, so it cannot be passed on unchanged";
inline constexpr std::string_view kNsisLineTooLongText =
    "the installer command line is longer than the 1023 characters an NSIS installer reads";

template <class Char>
inline constexpr Char kNsisSpecials[] = {Char(' '), Char('\t'), Char('/'), Char(0)};

// An argument as CommandLineToArgvW reads it back: a quote inside is preceded by a backslash,
// the backslashes that stand directly before it doubled first (n backslashes and a quote become
// 2n+1 and the quote); when enclosed in quotes, the backslashes at its end are doubled too.
// Works on code units, so unpaired UTF-16 surrogates pass unchanged.
template <class Char>
std::basic_string<Char> quote_argument(std::basic_string_view<Char> argument, bool enclose) {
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

// A start argument as an NSIS installer hands it back to the program: enclosed in quotes when
// empty or holding a space, tab or "/".
template <class Char>
std::basic_string<Char> escape_nsis_argument(std::basic_string_view<Char> argument) {
    const bool enclose =
        argument.empty() ||
        argument.find_first_of(std::basic_string_view<Char>(kNsisSpecials<Char>)) != std::basic_string_view<Char>::npos;
    return quote_argument(argument, enclose);
}

// A start argument inside the LAUNCHAPPARGS property (already text, U+FFFD for broken parts).
// The property's value is the program's command line after its path, read by CommandLineToArgvW
// once msiexec has turned each doubled quote of the value into one: the argument is quoted when
// empty or holding a space, tab or quote (an option "-name=value" from after its first "="),
// quotes inside take a backslash with the backslashes before them doubled, as do the
// backslashes before the closing quote; then every quote is doubled for msiexec.
std::string escape_msi_property_argument(std::string_view argument);

}  // namespace vantil::update
