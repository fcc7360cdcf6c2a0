#include <windows.h>

#include <cstdio>
#include <cstring>

#include "app/process_entry.hpp"
#include "os/thread_name.hpp"

namespace vantil::app {

namespace {

LONG CALLBACK report_overflow(EXCEPTION_POINTERS* info) {
    if (info->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW) return EXCEPTION_CONTINUE_SEARCH;
    // Runs on the guaranteed reserve of the overflowing thread: no allocation, no CRT locks.
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err && err != INVALID_HANDLE_VALUE) {
        const char* text = "\nthread has overflowed its stack\n";
        DWORD written = 0;
        WriteFile(err, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void prepare_main_thread() {
    os::set_current_thread_name("main");
    ULONG reserve = kOverflowReserve;
    SetThreadStackGuarantee(&reserve);
    AddVectoredExceptionHandler(1, &report_overflow);
}

void prepare_error_stream() {
    // A GUI program started from a console gets no standard error of its own; one started with
    // redirected handles (a pipe, a file) already has it and keeps it.
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err && err != INVALID_HANDLE_VALUE) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    std::FILE* reopened = std::freopen("CONOUT$", "w", stderr);
    (void)reopened;
}

}  // namespace vantil::app
