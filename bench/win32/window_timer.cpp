// window_timer RUNS PROGRAM...: starts each program in turn, RUNS times round, and prints for
// each start the milliseconds from CreateProcess to the program's first visible top-level
// window, then closes the window and waits for the program to end. The order of the programs
// rotates from round to round. One line per start: "<program index> <milliseconds>", -1 when
// no window came (why goes to standard error).

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Search {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK find_window(HWND hwnd, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != search->pid || !IsWindowVisible(hwnd) || GetParent(hwnd)) return TRUE;
    search->found = hwnd;
    return FALSE;
}

double measure(const std::wstring& program) {
    std::wstring line = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fwprintf(stderr, L"window_timer: %ls did not start (error %lu)\n", program.c_str(), GetLastError());
        return -1;
    }
    Search search{process.dwProcessId, nullptr};
    double ms = -1;
    for (int i = 0; i < 60000 && !search.found; ++i) {
        EnumWindows(&find_window, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            QueryPerformanceCounter(&now);
            ms = 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
            break;
        }
        if (WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0) break;
    }
    if (search.found) {
        PostMessageW(search.found, WM_CLOSE, 0, 0);
    } else {
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(process.hProcess, &code);
        if (code == STILL_ACTIVE)
            std::fwprintf(stderr, L"window_timer: %ls showed no window within 60 s\n", program.c_str());
        else
            std::fwprintf(stderr, L"window_timer: %ls ended with exit code %lu (0x%08lx) before showing a window\n",
                          program.c_str(), code, code);
    }
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ms;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fwprintf(stderr, L"usage: window_timer RUNS PROGRAM...\n");
        return 2;
    }
    const int runs = _wtoi(argv[1]);
    std::vector<std::wstring> programs(argv + 2, argv + argc);
    // One unmeasured round first: the first start of each program pays for the file cache.
    for (const auto& program : programs) measure(program);
    // Each round in another order, so that no program always follows the same one and its place
    // in the round is no part of its figure.
    for (int run = 0; run < runs; ++run) {
        for (std::size_t k = 0; k < programs.size(); ++k) {
            const std::size_t i = (k + static_cast<std::size_t>(run)) % programs.size();
            std::printf("%zu %.1f\n", i, measure(programs[i]));
            std::fflush(stdout);
        }
    }
    return 0;
}
