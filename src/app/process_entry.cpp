/*
 * Runs the program's main function between thread preparation and a final flush, turning an
 * escaped exception into a line on standard error and exit code 101.
 */
#include "app/process_entry.hpp"

#include <cstdio>
#include <iostream>

namespace vantil::app {

void write_startup_error(std::string_view line) {
    // Must come before the write: on Windows this may reopen stderr on the parent console.
    prepare_error_stream();
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

int run_process(const std::function<void()>& main_function) {
    prepare_main_thread();
    int code = 0;
    try {
        main_function();
    } catch (const std::exception& e) {
        write_startup_error(e.what());
        code = kFailureExitCode;
    } catch (...) {
        write_startup_error("unrecoverable error of an unknown kind");
        code = kFailureExitCode;
    }
    std::cout.flush();
    std::fflush(stdout);
    return code;
}

}  // namespace vantil::app
