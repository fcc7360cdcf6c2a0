// A child program for the launch tests: it performs a real install, which ends the process
// with exit code 0 when the installer starts.
//   install_launch_child REPORT PACKAGE MODE [--installer-arg=ARG]... [START-ARG]...
// REPORT receives "before-exit" when the action runs and "KIND: MESSAGE" on failure (exit 3).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "os/native_text.hpp"
#include "update/install/installer_launcher.hpp"

namespace {

std::vector<unsigned char> read_all(const wchar_t* path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    using namespace vantil::update;
    if (argc < 4) return 2;
    const std::filesystem::path report_path = argv[1];
    const auto package = read_all(argv[2]);
    const std::wstring_view mode = argv[3];

    LaunchSettings launch{.app_name = "Vantil Studio"};
    WindowsSettings windows;
    windows.install_mode = mode == L"quiet"     ? InstallMode::Quiet
                           : mode == L"basicUi" ? InstallMode::BasicUi
                                                : InstallMode::Passive;
    launch.start_args.push_back(L"C:\\Program Files\\Vantil Studio\\Vantil Studio.exe");
    constexpr std::wstring_view kInstallerArg = L"--installer-arg=";
    for (int i = 4; i < argc; ++i) {
        const std::wstring_view arg = argv[i];
        if (arg.starts_with(kInstallerArg)) {
            windows.installer_args.push_back(
                vantil::os::native_to_utf8(std::wstring(arg.substr(kInstallerArg.size()))));
        } else {
            launch.start_args.emplace_back(arg);
        }
    }
    launch.windows = windows;
    launch.before_exit = [&] { std::ofstream(report_path, std::ios::app | std::ios::binary) << "before-exit\n"; };

    const auto result = InstallerLauncher::install(launch, "2.7.0", package);
    std::ofstream(report_path, std::ios::app | std::ios::binary)
        << kind_name(result.error().kind) << ": " << result.error().message << "\n";
    return 3;
}
