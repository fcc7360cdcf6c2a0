#pragma once
// Runs the built vantil-update (or a copy of it) with UTF-8 arguments and collects its exit code
// and output: run_native with the arguments in their native form.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "os/native_text.hpp"
#include "support/program_run.hpp"
#include "support/test_paths.hpp"

namespace vantil::test {

using ToolRun = ProgramRun;

inline ToolRun run_program(const std::filesystem::path& program, const std::vector<std::string>& args) {
    os::NativeArgs native;
    for (const auto& arg : args) native.push_back(os::utf8_to_native(arg));
    return run_native(program, native);
}

// The built tool; the first argument is the command.
inline ToolRun run_tool(const std::vector<std::string>& args) {
    return run_program(tool(), args);
}

// What a --json run printed: one JSON object (a failed expectation, and null, when it is not).
inline nlohmann::json json_of(const ToolRun& run) {
    auto parsed = nlohmann::json::parse(run.out, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << run.out << run.err;
    return parsed;
}

}  // namespace vantil::test
