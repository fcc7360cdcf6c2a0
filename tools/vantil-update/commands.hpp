#pragma once
// The tool's commands. Each takes the arguments after its name and returns the exit code:
// 0 success, 1 an update error (lint: a problem found), 2 bad usage (check: 3 when there is no
// update).
#include <string>
#include <vector>

namespace vantil::tool {

using Args = std::vector<std::string>;

int run_verify(const Args& args);
int run_check(const Args& args);
int run_prepare(const Args& args);
int run_keygen(const Args& args);
int run_sign(const Args& args);
int run_release(const Args& args);
int run_lint(const Args& args);

}  // namespace vantil::tool
