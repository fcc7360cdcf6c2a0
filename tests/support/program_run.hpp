#pragma once
// Runs a program with arguments exactly as given (wide strings on Windows, bytes on Linux), with
// no shell in between, and collects its exit code and output: what a maker's console would
// hand over, including names outside the ANSI code page.
#include <filesystem>
#include <string>
#include <vector>

#include "os/native_string.hpp"

namespace vantil::test {

struct ProgramRun {
    int exit_code = -1;  // -1: the program could not start or was ended by a signal
    std::string out;     // standard output, with "\r\n" turned into "\n"
    std::string err;
};

ProgramRun run_native(const std::filesystem::path& program, const os::NativeArgs& args);

}  // namespace vantil::test
