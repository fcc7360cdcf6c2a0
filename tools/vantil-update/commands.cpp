/*
 * Builds the table once, on the first call, and returns a view of static storage that callers may
 * keep.
 */
#include "commands.hpp"

#include <vector>

namespace vantil::tool {

std::span<const Command> command_table() {
    static const std::vector<Command> table = {verify_command(), check_command(),   prepare_command(), keygen_command(),
                                               sign_command(),   release_command(), lint_command()};
    return table;
}

}  // namespace vantil::tool
