// Installer command lines from any start arguments (NUL-separated after one byte of settings:
// the kind, the install mode, the relaunch flag, an installer argument). By the models of
// tests/support/command_line_models.hpp: an accepted NSIS line gives the installer's own
// start-up scan no switch inside the start arguments, and our script hands the program exactly
// its arguments; a refused one really would have been misread (or is too long for the stub);
// an msiexec line is always made, and LAUNCHAPPARGS splits into exactly the arguments.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "os/native_text.hpp"
#include "support/command_line_models.hpp"
#include "update/install/installer_command.hpp"

using namespace vantil;
namespace model = vantil::test_models;
using Char = os::NativeString::value_type;

namespace {

std::string show(const os::NativeString& line) {
    return os::native_to_utf8(line);
}

update::InstallerCommandInputs inputs_of(std::string_view text) {
    update::InstallerCommandInputs in;
    const unsigned settings = text.empty() ? 0 : static_cast<unsigned char>(text.front());
    in.kind = settings & 1 ? update::InstallerKind::Msi : update::InstallerKind::Nsis;
    in.install_mode = static_cast<update::InstallMode>((settings >> 1) % 3);
    in.relaunch = (settings & 8) == 0;
    if (settings & 16) in.installer_args = {"/NCRC"};
    in.installer_path = os::utf8_to_native(in.kind == update::InstallerKind::Msi
                                               ? "\"C:\\Users\\a b\\Temp\\x\\Vantil Studio-2.7.0-installer.msi\""
                                               : "C:\\Users\\a b\\Temp\\x\\Vantil Studio-2.7.0-installer.exe");
    in.system_root = "C:\\Windows";
    in.start_args.push_back(
        os::utf8_to_native("C:\\Users\\a b\\AppData\\Local\\Programs\\Vantil Studio\\vantil-studio.exe"));
    if (text.empty()) return in;
    text.remove_prefix(1);
    for (std::size_t from = 0;;) {
        const std::size_t nul = text.find('\0', from);
        in.start_args.push_back(os::utf8_to_native(text.substr(from, nul - from)));
        if (nul == std::string_view::npos) break;
        from = nul + 1;
    }
    return in;
}

void check_nsis(const update::InstallerCommandInputs& in) {
    const auto command = update::build_installer_command(in);
    const std::vector<os::NativeString> args(in.start_args.begin() + 1, in.start_args.end());
    if (command) {
        fuzz::require(command->program.size() + 3 + command->parameters.size() <= 1023, "fits the stub's line",
                      show(command->parameters));
        const auto back = model::nsis_read_back<Char>(command->parameters, command->program.size() + 3);
        fuzz::require(back.stub_took_nothing, "the stub takes no switch from the start arguments",
                      show(command->parameters));
        if (in.relaunch)
            fuzz::require(back.args == args, "the program gets its arguments back", show(command->parameters));
        return;
    }
    fuzz::require(in.relaunch, "only the relaunch part is ever refused");
    if (command.error().message == update::kNsisLineTooLongText) return;
    fuzz::require(command.error().message == update::kStartArgumentSwitchText, "a known refusal",
                  command.error().message);
    // The line as it would have been: the stub must really find a switch in it.
    os::NativeString line =
        os::utf8_to_native(in.install_mode == update::InstallMode::BasicUi ? "/UPDATE" : "/UPDATE /R");
    if (in.install_mode == update::InstallMode::Passive) line = os::utf8_to_native("/P ") + line;
    if (in.install_mode == update::InstallMode::Quiet) line = os::utf8_to_native("/S ") + line;
    for (const auto& a : in.installer_args) line += Char(' ') + os::utf8_to_native(a);
    line += os::utf8_to_native(" /ARGS");
    for (const auto& a : args) line += Char(' ') + update::escape_nsis_argument<Char>(a);
    fuzz::require(!model::nsis_read_back<Char>(line, in.installer_path.size() + 3).stub_took_nothing,
                  "refused only where the stub would take a switch", show(line));
}

void check_msi(const update::InstallerCommandInputs& in) {
    const auto command = update::build_installer_command(in);
    fuzz::require(command.has_value(), "an msiexec line is always made");
    if (!in.relaunch) return;
    std::vector<os::NativeString> args;
    for (std::size_t i = 1; i < in.start_args.size(); ++i) {
        args.push_back(os::utf8_to_native(os::native_to_utf8(in.start_args[i])));
    }
    const auto back = model::msi_read_back<Char>(command->parameters);
    fuzz::require(back.has_value() && *back == args, "LAUNCHAPPARGS splits into the arguments",
                  show(command->parameters));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto in = inputs_of(fuzz::text_of(data, size));
    if (in.kind == update::InstallerKind::Msi) {
        check_msi(in);
    } else {
        check_nsis(in);
    }
    return 0;
}
