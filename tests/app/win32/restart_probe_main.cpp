// A test build of the studio that asks for a restart once, from a worker thread, as the update
// task does. Each instance writes the command line it got (UTF-8, one argument a line) to
// "<VANTIL_TEST_RESTART_DIR>\run-N.txt"; only the first one restarts.

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/process_entry.hpp"
#include "app/studio.hpp"
#include "os/native_text.hpp"

int main() {
    vantil::app::StudioProbe probe;
    probe.after_startup_hook = [](const vantil::shell::AppHandle& app) {
        wchar_t dir[MAX_PATH] = {};
        if (!GetEnvironmentVariableW(L"VANTIL_TEST_RESTART_DIR", dir, MAX_PATH)) return;
        int n = 0;
        while (std::filesystem::exists(std::filesystem::path(dir) / (L"run-" + std::to_wstring(n) + L".txt"))) ++n;
        std::ofstream out(std::filesystem::path(dir) / (L"run-" + std::to_wstring(n) + L".txt"), std::ios::binary);
        for (const auto& arg : app.command_line()) out << vantil::os::native_to_utf8(arg) << "\n";
        out.close();
        if (n == 0) std::thread([app] { app.restart(); }).detach();
    };
    return vantil::app::run_process([&] { vantil::app::run_studio(vantil::manifest::compiled_build_values(), probe); });
}
