/*
 * Sends the child's standard output and error into two files below the build folder, waits for it
 * to end and then reads both into the result. With files instead of pipes, a child that writes a
 * lot cannot block on a full pipe while the parent only waits.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.hpp"
#include "support/test_paths.hpp"

extern char** environ;

namespace vantil::test {

ProgramRun run_native(const std::filesystem::path& program, const os::NativeArgs& args) {
    static std::atomic<int> counter = 0;
    const std::filesystem::path dir = build("program-runs");
    std::filesystem::create_directories(dir);
    // The process ID keeps test programs apart, the counter keeps runs within one of them apart.
    const std::string stem = std::to_string(::getpid()) + "-" + std::to_string(++counter);
    const std::filesystem::path out = dir / (stem + ".out"), err = dir / (stem + ".err");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // argv points into these strings, so the vector must be complete before the first pointer is
    // taken: growth would move them.
    std::vector<std::string> owned = {program.string()};
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ProgramRun run;
    if (started != 0) return run;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status, so the code stays -1.
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    run.out = read_text(out);
    run.err = read_text(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return run;
}

}  // namespace vantil::test
