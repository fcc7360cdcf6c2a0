#include "update/install/installer_command.hpp"

#include "os/native_text.hpp"

namespace vantil::update {
namespace {

void add_native(os::NativeString& parameters, const os::NativeString& argument) {
    if (!parameters.empty()) parameters += os::NativeString(1, ' ');
    parameters += argument;
}

void add(os::NativeString& parameters, std::string_view text) {
    add_native(parameters, os::utf8_to_native(text));
}

InstallerCommand nsis_command(const InstallerCommandInputs& in) {
    InstallerCommand command{in.installer_path, {}};
    auto& p = command.parameters;
    if (in.install_mode == InstallMode::Quiet) add(p, "/S");
    if (in.install_mode == InstallMode::Passive) add(p, "/P");
    add(p, "/UPDATE");
    if (in.relaunch) {
        if (in.install_mode != InstallMode::BasicUi) add(p, "/R");
        add(p, "/ARGS");
        for (std::size_t i = 1; i < in.start_args.size(); ++i) {
            add_native(p, escape_nsis_argument<os::NativeString::value_type>(in.start_args[i]));
        }
    }
    for (const auto& argument : in.installer_args) add(p, argument);
    return command;
}

InstallerCommand msi_command(const InstallerCommandInputs& in) {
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

InstallerCommand build_installer_command(const InstallerCommandInputs& inputs) {
    return inputs.kind == InstallerKind::Msi ? msi_command(inputs) : nsis_command(inputs);
}

std::string escape_msi_property_argument(std::string_view argument) {
    if (argument.empty()) return "\"\"\"\"";
    if (argument.find_first_of(" \"") == std::string_view::npos) return std::string(argument);
    std::string text;
    for (const char c : argument) {
        if (c == '"') {
            text += "\"\"\"\"";
        } else {
            text += c;
        }
    }
    const std::size_t equals = text.find('=');
    if (text.front() == '-' && equals != std::string::npos) {
        return text.substr(0, equals) + "=\"\"" + text.substr(equals + 1) + "\"\"";
    }
    return "\"\"" + text + "\"\"";
}

}  // namespace vantil::update
