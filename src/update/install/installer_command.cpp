/*
 * Turns the launch inputs into a program and one parameters string, by one route for msi and
 * another for everything else. Arguments are joined as they stand; only the start arguments are
 * quoted here, each route with its own escaping. The NSIS route then measures and scans the
 * finished line and may refuse it, using offsets noted while the start arguments were appended.
 * The msi route refuses nothing and packs the start arguments into a single property.
 */
#include "update/install/installer_command.hpp"

#include "os/native_text.hpp"
#include "update/install/nsis_startup_scan.hpp"

namespace vantil::update {
namespace {

void add_native(os::NativeString& parameters, const os::NativeString& argument) {
    if (!parameters.empty()) parameters += os::NativeString(1, ' ');
    parameters += argument;
}

void add(os::NativeString& parameters, std::string_view text) {
    add_native(parameters, os::utf8_to_native(text));
}

bool is_install_dir(std::string_view argument) {
    return argument.starts_with("/D=");
}

// NSIS takes "/D=" and the rest of the line as the install folder, so such an argument goes last;
// the installer's start-up code also cuts it off the line, so the relaunch never sees it.
Result<InstallerCommand> nsis_command(const InstallerCommandInputs& in) {
    InstallerCommand command{in.installer_path, {}};
    auto& p = command.parameters;
    if (in.install_mode == InstallMode::Quiet) add(p, "/S");
    if (in.install_mode == InstallMode::Passive) add(p, "/P");
    add(p, "/UPDATE");
    // BasicUi gets neither a mode switch nor /R, yet /ARGS below depends on relaunch alone.
    if (in.relaunch && in.install_mode != InstallMode::BasicUi) add(p, "/R");
    for (const auto& argument : in.installer_args) {
        if (!is_install_dir(argument)) add(p, argument);
    }
    // These offsets bound the start arguments within p. After "/P /UPDATE /R /ARGS" relaunch_from
    // is 19; a start argument x y then adds a space and its quoted form, so relaunch_to is 25.
    // Without a relaunch the two are equal and the range is empty.
    std::size_t relaunch_from = p.size();
    if (in.relaunch) {
        add(p, "/ARGS");
        relaunch_from = p.size();
        for (std::size_t i = 1; i < in.start_args.size(); ++i) {
            add_native(p, escape_nsis_argument<os::NativeString::value_type>(in.start_args[i]));
        }
    }
    const std::size_t relaunch_to = p.size();
    for (const auto& argument : in.installer_args) {
        if (is_install_dir(argument)) add(p, argument);
    }
    // The start-up code reads the program token ("path" and a space) and the parameters.
    if (command.program.size() + 3 + p.size() > kNsisLineLimit) {
        return fail(ErrorKind::Io, std::string(kNsisLineTooLongText));
    }
    // The line is scanned whole, as the installer gets it, but switches among the fixed ones or
    // installer_args are meant to be there; only one that begins inside the start arguments is
    // refused. The "/D=" text comes after relaunch_to, so it does not shift these offsets.
    for (const auto& seen : nsis_startup_switches(p)) {
        if (seen.position >= relaunch_from && seen.position < relaunch_to) {
            return fail(ErrorKind::Io, std::string(kStartArgumentSwitchText));
        }
    }
    // The installer starts the program again with the same one-string limit.
    if (in.relaunch && in.start_args.size() > 0 &&
        in.start_args[0].size() + 3 + (relaunch_to - relaunch_from) > kNsisLineLimit) {
        return fail(ErrorKind::Io, std::string(kNsisLineTooLongText));
    }
    return command;
}

Result<InstallerCommand> msi_command(const InstallerCommandInputs& in) {
    InstallerCommand command;
    command.program =
        os::utf8_to_native(in.system_root ? *in.system_root + "\\System32\\msiexec.exe" : std::string("msiexec.exe"));
    auto& p = command.parameters;
    add(p, "/i");
    add_native(p, in.installer_path);
    switch (in.install_mode) {
        case InstallMode::BasicUi:
            add(p, "/qb+");
            break;
        case InstallMode::Quiet:
            add(p, "/quiet");
            break;
        case InstallMode::Passive:
            add(p, "/passive");
            break;
    }
    add(p, "/promptrestart");
    for (const auto& argument : in.installer_args) add(p, argument);
    if (in.relaunch) {
        add(p, "AUTOLAUNCHAPP=True");
        // The quote opened here is closed after the loop, and quotes in between arrive doubled, so
        // msiexec does not end the value early. Start arguments a b and c give LAUNCHAPPARGS="""a
        // b"" c".
        std::string property = "LAUNCHAPPARGS=\"";
        for (std::size_t i = 1; i < in.start_args.size(); ++i) {
            if (i > 1) property += ' ';
            property += escape_msi_property_argument(os::native_to_utf8(in.start_args[i]));
        }
        property += '"';
        add(p, property);
    }
    return command;
}

}  // namespace

Result<InstallerCommand> build_installer_command(const InstallerCommandInputs& inputs) {
    if (inputs.kind == InstallerKind::Msi) return msi_command(inputs);
    return nsis_command(inputs);
}

std::string escape_msi_property_argument(std::string_view argument) {
    std::string quoted;
    if (argument.find_first_of(" \t\"") == std::string_view::npos && !argument.empty()) {
        quoted = argument;
    } else {
        // An option keeps its name outside the quotes when that name needs none.
        const std::size_t equals = argument.find('=');
        const bool option = argument.starts_with('-') && equals != std::string_view::npos &&
                            argument.substr(0, equals).find_first_of(" \t") == std::string_view::npos;
        // For -name=a b the split falls at 6, after the "=", giving -name="a b" and, once doubled,
        // -name=""a b"". An empty argument becomes a pair of quotes, doubled to four, so it still
        // counts as an argument.
        const std::size_t open_at = option ? equals + 1 : 0;
        quoted = quote_argument(argument.substr(0, open_at), false) + quote_argument(argument.substr(open_at), true);
    }
    std::string text;
    for (const char c : quoted) text += c == '"' ? std::string("\"\"") : std::string(1, c);
    return text;
}

}  // namespace vantil::update
