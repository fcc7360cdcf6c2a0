/*
 * Runs the Python server as a child process and learns its port through a file in the work folder.
 * start() ends any earlier child, clears the old port file, forks and polls until the file appears
 * or the child has ended. stop() ends the child and collects it, and the destructor relies on
 * that. pid_ is above 0 only while there is a child to collect.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/site_server.hpp"

namespace vantil::test {

SiteServer::SiteServer(SiteServerOptions options, bool start_now) : options_(std::move(options)) {
    if (start_now) start();
}

SiteServer::~SiteServer() {
    stop();
}

bool SiteServer::start() {
    stop();
    std::filesystem::create_directories(options_.work);
    const auto port_file = options_.work / "port";
    // A file left by an earlier run would end the wait below at once, with the old port.
    std::filesystem::remove(port_file);
    const std::string script = std::string(VANTIL_TEST_SOURCE_DIR) + "/tests/support/feed_server.py";
    port_ = 0;
    const std::string port = std::to_string(options_.port), root = options_.root, port_path = port_file,
                      log = log_path();
    // These are bare pointers into the strings above and into options_, which must stay unchanged
    // until the child has called execvp.
    std::vector<const char*> args = {"python3",         script.c_str(), "site",       "--root",
                                     root.c_str(),      "--port",       port.c_str(), "--port-file",
                                     port_path.c_str(), "--log",        log.c_str()};
    if (options_.tls)
        args.insert(args.end(), {"--cert", options_.tls->cert.c_str(), "--key", options_.tls->key.c_str()});
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        execvp("python3", const_cast<char* const*>(args.data()));
        // Reached only when python3 could not be run. _exit skips the parent's exit handlers and
        // buffered output, which the child has copies of.
        _exit(127);
    }
    // The port file is written once the socket listens; a server that ended is not waited for.
    for (int i = 0; i < 1000 && !std::filesystem::exists(port_file); ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Without a port file, after 1000 waits of 10 ms, nothing is read and port_ stays 0.
    std::ifstream(port_file) >> port_;
    return port_ > 0;
}

void SiteServer::stop() {
    // The check matters beyond saving work: kill with -1 would signal every process this user may
    // signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Waiting frees the process entry and makes sure the server is gone before a restart.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::vector<std::string> SiteServer::requests() const {
    std::vector<std::string> lines;
    std::ifstream in(log_path());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace vantil::test
