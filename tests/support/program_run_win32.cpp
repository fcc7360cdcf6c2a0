#include <windows.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <utility>

#include "os/command_line_text_win32.hpp"
#include "support/program_run.hpp"
#include "support/test_paths.hpp"

namespace vantil::test {
namespace {

// Closes its handle at the end of the scope. Both values that the system uses for "no handle" are
// skipped.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE && h != nullptr) ::CloseHandle(h);
    }
};

// A new file only: the Wine prefixes of the GUI tests and the installer tests have servers of
// their own whose process IDs repeat ours, and their runs share this folder.
HANDLE inheritable_file(const std::filesystem::path& path) {
    // TRUE makes the handle inheritable; together with the inherit flag given to CreateProcessW it
    // lets the child write to the file.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
}

std::string without_cr(std::string text) {
    // Drops each carriage return, also one without a line feed after it.
    std::erase(text, '\r');
    return text;
}

}  // namespace

ProgramRun run_native(const std::filesystem::path& program, const os::NativeArgs& args) {
    static std::atomic<int> counter = 0;
    const std::filesystem::path dir = build("program-runs");
    std::filesystem::create_directories(dir);
    ProgramRun run;
    std::string why;
    std::filesystem::path out, err;
    {
        Handle out_file, err_file;
        for (int attempt = 0; attempt < 100 && err_file.h == INVALID_HANDLE_VALUE; ++attempt) {
            const std::wstring stem = std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
            out = dir / (stem + L".out");
            err = dir / (stem + L".err");
            out_file.h = inheritable_file(out);
            if (out_file.h == INVALID_HANDLE_VALUE) continue;
            err_file.h = inheritable_file(err);
            if (err_file.h == INVALID_HANDLE_VALUE) {
                ::CloseHandle(std::exchange(out_file.h, INVALID_HANDLE_VALUE));
                std::filesystem::remove(out);
            }
        }
        if (out_file.h == INVALID_HANDLE_VALUE || err_file.h == INVALID_HANDLE_VALUE) {
            run.err = "[the output files could not be made: error " + std::to_string(::GetLastError()) + "]";
            return run;
        }
        os::NativeArgs command_line{program.wstring()};
        command_line.insert(command_line.end(), args.begin(), args.end());
        std::wstring line = os::command_line_text(command_line);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = out_file.h;
        si.hStdError = err_file.h;
        PROCESS_INFORMATION pi{};
        if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
            run.err = "[the program could not be started: error " + std::to_string(::GetLastError()) + "]";
            return run;
        }
        DWORD code = static_cast<DWORD>(-1);
        const DWORD waited = ::WaitForSingleObject(pi.hProcess, 120000);
        if (waited == WAIT_OBJECT_0) {
            ::GetExitCodeProcess(pi.hProcess, &code);
        } else {
            why = "[the program did not end in 120 s (wait result " + std::to_string(waited) + ")]";
            ::TerminateProcess(pi.hProcess, code);
        }
        ::CloseHandle(pi.hThread);
        ::CloseHandle(pi.hProcess);
        run.exit_code = static_cast<int>(code);
    }
    run.out = without_cr(read_text(out));
    run.err = without_cr(read_text(err)) + why;
    // A program that leaves a process of its own running, which inherited these files (Wine's
    // msiexec did once), keeps them open: they stay behind then, which costs nothing, since
    // every run names its files anew.
    std::error_code ignored;
    std::filesystem::remove(out, ignored);
    std::filesystem::remove(err, ignored);
    return run;
}

}  // namespace vantil::test
