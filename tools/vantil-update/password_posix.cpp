/*
 * Asks for a password on a POSIX terminal. The prompt goes to standard error, and EchoOff lives
 * only as long as the read, so its destructor brings the echo back on success and failure alike.
 */
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "password.hpp"

namespace vantil::tool {
namespace {

// Restores the terminal's echo however the read ends.
class EchoOff {
  public:
    explicit EchoOff(int fd) : fd_(fd) {
        if (tcgetattr(fd_, &saved_) != 0) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // Stays false if either call fails, so the destructor writes back nothing it did not
        // change.
        active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    ~EchoOff() {
        if (active_) tcsetattr(fd_, TCSAFLUSH, &saved_);
    }

  private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

}  // namespace

std::expected<std::string, std::string> ask_password(const std::string& prompt) {
    std::fprintf(stderr, "%s", prompt.c_str());
    std::fflush(stderr);
    std::string line;
    {
        EchoOff quiet(STDIN_FILENO);
        if (!std::getline(std::cin, line)) return std::unexpected("no password was entered");
    }
    // The user's Enter was not echoed, so the cursor is moved on here.
    std::fputc('\n', stderr);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace vantil::tool
