#pragma once
// Runs the built vantil-update (or a copy of it) with UTF-8 arguments and collects its exit code
// and output: run_native with the arguments in their native form.
#include <filesystem>
#include <string>
#include <vector>

#include "os/native_text.hpp"
#include "support/program_run.hpp"

namespace vantil::test {

using ToolRun = ProgramRun;

inline ToolRun run_program(const std::filesystem::path& program, const std::vector<std::string>& args) {
    os::NativeArgs native;
    for (const auto& arg : args) native.push_back(os::utf8_to_native(arg));
    return run_native(program, native);
}

}  // namespace vantil::test
