// vantil-update: the maker's tool. It runs the program's own update code and says what the
// silent program would do.
#include <cstdio>
#include <string>

#include "arguments.hpp"
#include "commands.hpp"

namespace {

constexpr const char* kUsage =
    "usage: vantil-update <command> [options]\n"
    "commands:\n"
    "  verify   check a package against a minisign key and signature\n"
    "  check    ask an update feed (and optionally download and verify the offer)\n"
    "  prepare  prepare a package into an update directory and print the installer command line\n"
    "  keygen   make a signing key pair in minisign's formats\n"
    "  sign     sign a package for a release version (pre-hashed, version in the trusted comment)\n"
    "  release  write or update a feed's release document (latest.json)\n"
    "  lint     read a feed or a release document as a shipped build would and check every entry\n"
    "run 'vantil-update <command> --help' for the options of a command\n";

}  // namespace

int main(int argc, char** argv) {
    vantil::tool::Args args = vantil::tool::command_arguments(argc, argv);
    if (args.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string command = args.front();
    args.erase(args.begin());
    int code = 2;
    if (command == "verify") {
        code = vantil::tool::run_verify(args);
    } else if (command == "check") {
        code = vantil::tool::run_check(args);
    } else if (command == "prepare") {
        code = vantil::tool::run_prepare(args);
    } else if (command == "keygen") {
        code = vantil::tool::run_keygen(args);
    } else if (command == "sign") {
        code = vantil::tool::run_sign(args);
    } else if (command == "release") {
        code = vantil::tool::run_release(args);
    } else if (command == "lint") {
        code = vantil::tool::run_lint(args);
    } else if (command == "--help" || command == "help") {
        std::fputs(kUsage, stdout);
        code = 0;
    } else {
        std::fprintf(stderr, "vantil-update: unknown command '%s'\n", command.c_str());
        std::fputs(kUsage, stderr);
    }
    std::fflush(stdout);
    return code;
}
