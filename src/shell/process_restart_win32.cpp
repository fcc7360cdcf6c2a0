#include <windows.h>

#include <string>
#include <system_error>

#include "shell/process_restart.hpp"

namespace vantil::shell {

namespace {

// Quotes one argument so that the C runtime's and CommandLineToArgvW's parsing gives it back
// unchanged: backslashes double only before a quote or the closing quote.
void append_quoted(std::wstring& out, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        out += arg;
        return;
    }
    out += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            out.append(backslashes * 2 + 1, L'\\');
        else
            out.append(backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    out += L'"';
}

}  // namespace

std::string start_again(const os::NativeArgs& command_line) {
    // The executable that is actually running, whatever the recorded program text says.
    std::wstring module(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
        if (n == 0) return std::system_category().message(static_cast<int>(GetLastError()));
        if (n < module.size()) {
            module.resize(n);
            break;
        }
        module.resize(module.size() * 2);
    }
    std::wstring line;
    // The program part is never unescaped by the parser: quote it whole.
    line += L'"';
    line += command_line.empty() ? module : command_line.front();
    line += L'"';
    for (std::size_t i = 1; i < command_line.size(); ++i) {
        line += L' ';
        append_quoted(line, command_line[i]);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(module.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return std::system_category().message(static_cast<int>(GetLastError()));
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {};
}

}  // namespace vantil::shell
