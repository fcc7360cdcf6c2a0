/*
 * Asks for a password on the Windows console. The prompt goes to standard error, EchoOff hides the
 * typing while UTF-16 pieces are gathered, and the finished line is converted to UTF-8.
 */
#include <windows.h>

#include <cstdio>
#include <iostream>

#include "os/native_text.hpp"
#include "password.hpp"

namespace vantil::tool {
namespace {

// Restores the console's echo however the read ends.
class EchoOff {
  public:
    explicit EchoOff(HANDLE console) : console_(console) {
        if (!GetConsoleMode(console_, &saved_)) return;
        active_ = SetConsoleMode(console_, saved_ & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    ~EchoOff() {
        if (active_) SetConsoleMode(console_, saved_);
    }

  private:
    HANDLE console_;
    DWORD saved_ = 0;
    bool active_ = false;
};

}  // namespace

std::expected<std::string, std::string> ask_password(const std::string& prompt) {
    std::fprintf(stderr, "%s", prompt.c_str());
    std::fflush(stderr);
    const HANDLE console = GetStdHandle(STD_INPUT_HANDLE);
    // Read as UTF-16 so that a password typed with characters outside the code page survives.
    std::wstring line;
    {
        EchoOff quiet(console);
        wchar_t buffer[512];
        DWORD read = 0;
        // A line longer than the buffer arrives in pieces: 600 units come as 512 and then the
        // rest, so reading goes on until a line feed is seen.
        while (ReadConsoleW(console, buffer, 512, &read, nullptr) && read > 0) {
            line.append(buffer, read);
            if (line.find(L'\n') != std::wstring::npos) break;
        }
    }
    std::fputc('\n', stderr);
    const auto end = line.find_first_of(L"\r\n");
    // Enter alone leaves "\r\n" and gives an empty password; only a read that brought nothing at
    // all fails.
    if (end == std::wstring::npos && line.empty()) return std::unexpected("no password was entered");
    if (end != std::wstring::npos) line.resize(end);
    return os::native_to_utf8(line);
}

}  // namespace vantil::tool
