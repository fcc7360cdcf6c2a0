#pragma once
// Runs the built vantil-update (or a copy of it) with arguments and collects its exit code and
// output. Under Wine a program path with a drive letter goes to the Windows command processor,
// which strips one pair of quotes around the whole line and returns the exit code itself; a
// POSIX shell returns a wait status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_paths.hpp"

namespace vantil::test {

struct ToolRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

inline std::string shell_quoted(const std::string& s) {
    return "\"" + s + "\"";
}

inline ToolRun run_program(const std::filesystem::path& program, const std::vector<std::string>& args) {
    static int counter = 0;
    const std::filesystem::path dir = build("feed-tool-runs");
    std::filesystem::create_directories(dir);
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // Test programs run side by side and share the folder: the suite name keeps their files apart.
    const std::string stem = (info ? std::string(info->test_suite_name()) + "." + info->name() : std::string("run")) +
                             "-" + std::to_string(++counter);
    const auto out = dir / (stem + ".out");
    const auto err = dir / (stem + ".err");
    const bool windows = program.has_root_name();
    std::string line = shell_quoted(program.string());
    for (const auto& arg : args) line += " " + shell_quoted(arg);
    line += " >" + shell_quoted(out.string()) + " 2>" + shell_quoted(err.string());
    if (windows) line = "\"" + line + "\"";
    const int status = std::system(line.c_str());
    ToolRun run;
    if (windows) {
        run.exit_code = status;
    } else if ((status & 0x7f) == 0) {
        run.exit_code = (status >> 8) & 0xff;
    }
    run.out = read_text(out);
    run.err = read_text(err);
    std::erase(run.out, '\r');
    std::erase(run.err, '\r');
    return run;
}

}  // namespace vantil::test
