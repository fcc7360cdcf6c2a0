// vantil-update: the maker's tool. It runs the program's own update code and says what the
// silent program would do.
#include <algorithm>
#include <cstdio>
#include <string>

#include "arguments.hpp"
#include "commands.hpp"
#include "os/excerpt.hpp"

namespace {

// The commands' names and summaries, as the table lists them.
std::string usage() {
    // A first pass finds the longest name, a second pads to it plus two spaces. If the longest
    // were "keygen" (6), "lint" (4) would be followed by 6 - 4 + 2 = 4 spaces.
    std::size_t width = 0;
    for (const auto& command : vantil::tool::command_table()) width = std::max(width, command.name.size());
    std::string text = "usage: vantil-update <command> [options]\ncommands:\n";
    for (const auto& command : vantil::tool::command_table()) {
        text += "  " + std::string(command.name) + std::string(width - command.name.size() + 2, ' ');
        text += std::string(command.summary) + "\n";
    }
    return text + "run 'vantil-update <command> --help' for the options of a command\n";
}

}  // namespace

int main(int argc, char** argv) {
    vantil::tool::Args args = vantil::tool::command_arguments(argc, argv);
    if (args.empty()) {
        std::fputs(usage().c_str(), stderr);
        return 2;
    }
    const std::string name = args.front();
    // The command's name is taken off, so run_command gets only what follows it.
    args.erase(args.begin());
    // The value for an unknown command; the other two branches replace it.
    int code = 2;
    const auto table = vantil::tool::command_table();
    // The table is searched before the help words. Help that was asked for goes to stdout with
    // code 0, usage after a mistake to stderr with code 2.
    if (const auto command = std::ranges::find(table, name, &vantil::tool::Command::name); command != table.end()) {
        code = vantil::tool::run_command(*command, args);
    } else if (name == "--help" || name == "help") {
        std::fputs(usage().c_str(), stdout);
        code = 0;
    } else {
        std::fprintf(stderr, "vantil-update: unknown command '%s'\n", vantil::os::excerpt(name).c_str());
        std::fputs(usage().c_str(), stderr);
    }
    std::fflush(stdout);
    return code;
}
