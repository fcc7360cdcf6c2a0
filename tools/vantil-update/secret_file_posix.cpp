#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "secret_file.hpp"

namespace vantil::tool {
namespace {

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    [[nodiscard]] int get() const { return fd_; }
    // Closes now and reports the result (a delayed write error shows here).
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

  private:
    int fd_;
};

}  // namespace

std::expected<void, std::string> write_secret_file(const std::filesystem::path& path, std::string_view text,
                                                   bool replace) {
    const auto fail = [&](const char* what) {
        return std::unexpected(std::string(what) + " " + path.string() + ": " + std::strerror(errno));
    };
    // A replaced file is removed first, so the new one is created with the owner-only mode
    // rather than inheriting the old file's.
    if (replace && ::unlink(path.c_str()) != 0 && errno != ENOENT) return fail("cannot replace");
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) return fail(errno == EEXIST ? "will not overwrite" : "cannot create");
    std::size_t done = 0;
    while (done < text.size()) {
        const auto n = ::write(fd.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail("cannot write");
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0 || !fd.close()) return fail("cannot write");
    return {};
}

}  // namespace vantil::tool
