#pragma once
// The tool's commands, one file each (NAME_command.cpp), and their table in the order of the
// tool's usage. Exit codes: 0 success, 1 an update error (lint: a problem found), 2 bad usage
// (check: 3 when there is no update).
#include <span>

#include "command.hpp"

namespace vantil::tool {

Command verify_command();
Command check_command();
Command prepare_command();
Command keygen_command();
Command sign_command();
Command release_command();
Command lint_command();

[[nodiscard]] std::span<const Command> command_table();

}  // namespace vantil::tool
