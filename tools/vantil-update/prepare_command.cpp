// vantil-update prepare: runs the program's own installer preparation into a new update
// directory and shows the installer record and the exact command line the launch would use.
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "commands.hpp"
#include "file_io.hpp"
#include "os/native_text.hpp"
#include "output.hpp"
#include "update/install/installer_launcher.hpp"
#include "update/install/package_preparation.hpp"
#include "update/install/update_directory.hpp"

namespace vantil::tool {
namespace {

constexpr const char* kUsage =
    "usage: vantil-update prepare PACKAGE --name NAME --version V\n"
    "                             [--install-mode passive|quiet|basicUi] [--installer-arg ARG]...\n"
    "                             [--start-arg ARG]... [--no-relaunch] [--launch] [--json]\n"
    "Prepares PACKAGE as the program would (classification, update directory under the user's\n"
    "temporary directory, installer file or extracted archive) and prints the installer and the\n"
    "program and parameters handed to the shell. --start-arg stands for the arguments the program\n"
    "was started with. Nothing is started unless --launch is given (Windows), which starts the\n"
    "installer for real and ends this tool with 0. The prepared files stay for inspection.\n"
    "Exit 0: prepared (or started), 1: an update error, 2: bad usage.\n";

// The match is exact, including the capital U of "basicUi".
std::optional<update::InstallMode> parse_mode(const std::string& text) {
    if (text == "passive") return update::InstallMode::Passive;
    if (text == "quiet") return update::InstallMode::Quiet;
    if (text == "basicUi") return update::InstallMode::BasicUi;
    return std::nullopt;
}

// The native path is wide on Windows, so it is converted before it goes into JSON or printf.
std::string text(const std::filesystem::path& path) {
    return os::native_to_utf8(path.native());
}

// Checks all options first, then reads the package, prepares it, builds the command line, prints
// it and at last either stops or launches. Bad usage therefore ends the run before anything is
// written to disk.
CommandResult run(const ParsedArgs& args) {
    if (args.positional().size() != 1) return usage_problem("expected exactly one PACKAGE");
    const auto name = args.value("--name");
    const auto version = args.value("--version");
    if (!name || !version) return usage_problem("--name and --version are required");
    // Either could otherwise put the update directory outside the temporary directory.
    if (const auto problem = update::update_directory_name_problem(*name, *version)) {
        return usage_problem("--name and --version: " + *problem);
    }
    // Without --install-mode the default mode of these settings stays in force.
    update::WindowsSettings windows;
    if (const auto mode = args.value("--install-mode")) {
        const auto chosen = parse_mode(*mode);
        if (!chosen) return usage_problem("--install-mode must be passive, quiet or basicUi");
        windows.install_mode = *chosen;
    }
    windows.installer_args = args.values("--installer-arg");
    const bool json = args.flag("--json");

    // The whole package is held in memory, since prepare_package works on its bytes.
    const auto package = read_whole_file(args.positional().front());
    if (!package) return command_error(update::ErrorKind::Io, package.error());

    update::LaunchSettings launch_settings{
        .app_name = *name, .windows = windows, .relaunch = !args.flag("--no-relaunch")};
    // The program's own path comes first and is never passed on; a stand-in is enough here.
    launch_settings.start_args.push_back(os::utf8_to_native(*name + ".exe"));
    for (const auto& arg : args.values("--start-arg")) launch_settings.start_args.push_back(os::utf8_to_native(arg));

    // From here on the update directory exists on success, and the record stands for what was
    // prepared in it.
    auto record = update::prepare_package(*package, launch_settings.app_name, *version);
    if (!record) return command_error(record.error());
    // Built from the same settings and record that launch receives below, so the printed command
    // line belongs to the same installer and options.
    const auto built = update::installer_command_for(launch_settings, *record);
    if (!built) return command_error(built.error());
    const update::InstallerCommand& command = *built;
    // Any kind other than Msi is reported as "nsis".
    const std::string kind = record->kind() == update::InstallerKind::Msi ? "msi" : "nsis";
    const bool launch = args.flag("--launch");

    if (json) {
        // With --launch the only object printed is an error, if the start is refused.
        if (!launch) {
            print_json({{"ok", true},
                        {"kind", kind},
                        {"directory", text(record->directory())},
                        {"installer", text(record->path())},
                        {"program", os::native_to_utf8(command.program)},
                        {"parameters", os::native_to_utf8(command.parameters)}});
        }
    } else {
        // The converted strings are temporaries that live until printf returns, so their c_str
        // pointers stay valid for the call.
        std::printf("kind: %s\ndirectory: %s\ninstaller: %s\nprogram: %s\nparameters: %s\n", kind.c_str(),
                    text(record->directory()).c_str(), text(record->path()).c_str(),
                    os::native_to_utf8(command.program).c_str(), os::native_to_utf8(command.parameters).c_str());
        // The text has to be out before the launch, since a successful start ends this process and
        // could leave it in the buffer.
        std::fflush(stdout);
    }
    if (!launch) {
        // Left for inspection: the installer file stays although nothing was started.
        record->release_removal_guard();
        return 0;
    }
    // The record is moved away here, so everything printed from it must come earlier.
    const auto launched = update::InstallerLauncher::launch(launch_settings, std::move(*record));
    // The error is read without testing the result first, which relies on launch coming back only
    // when the start failed.
    return command_error(launched.error());
}

}  // namespace

Command prepare_command() {
    // The options listed here must match the names that run looks up and those shown in kUsage.
    return {.name = "prepare",
            .summary = "prepare a package into an update directory and print the installer command line",
            .usage = kUsage,
            .options = {"--name NAME", "--version V", "--install-mode MODE", "--installer-arg ARG...",
                        "--start-arg ARG...", "--no-relaunch", "--launch", "--json"},
            .alternatives = {},
            .run = run};
}

}  // namespace vantil::tool
