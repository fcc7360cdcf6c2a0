/*
 * Finds the path of the running executable and starts it as a new process with the recorded
 * arguments, returning an empty string on success or the system's message.
 */
#include <windows.h>

#include <string>
#include <system_error>

#include "os/command_line_text_win32.hpp"
#include "shell/process_restart.hpp"

namespace vantil::shell {

std::string start_again(const os::NativeArgs& command_line) {
    // The executable that is actually running, whatever the recorded program text says.
    std::wstring module(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
        if (n == 0) return std::system_category().message(static_cast<int>(GetLastError()));
        // A result equal to the buffer size means the path was cut off, so the buffer doubles,
        // from 260 to 520 and on.
        if (n < module.size()) {
            module.resize(n);
            break;
        }
        module.resize(module.size() * 2);
    }
    os::NativeArgs args = command_line;
    if (args.empty()) args.push_back(module);
    std::wstring line = os::command_line_text(args);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(module.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return std::system_category().message(static_cast<int>(GetLastError()));
    }
    // Closing the handles does not end the new process; it only drops our references to it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {};
}

}  // namespace vantil::shell
