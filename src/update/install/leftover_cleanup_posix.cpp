// Removal below an open directory only (openat, unlinkat, O_NOFOLLOW), so that a link planted
// anywhere, or a directory swapped for one while the removal runs, is never followed: each
// directory opened is checked to be the one that was looked at.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "update/install/leftover_cleanup.hpp"

namespace vantil::update {
namespace {

constexpr int kMaxDepth = 64;

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool ok() const { return fd_ >= 0; }

  private:
    int fd_;
};

// The names inside the directory open as `fd` (which stays open).
std::optional<std::vector<std::string>> names_in(int fd) {
    const int copy = ::dup(fd);
    if (copy < 0) return std::nullopt;
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        ::close(copy);
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Opens the directory `name` inside `parent` without following a link, and only if it is still
// the directory `seen` describes.
Fd open_directory_at(int parent, const std::string& name, const struct stat& seen) {
    Fd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat now {};
    if (!fd.ok() || ::fstat(fd.get(), &now) != 0 || now.st_dev != seen.st_dev || now.st_ino != seen.st_ino)
        return Fd(-1);
    return fd;
}

// Removes everything inside the directory open as `fd`; links are removed themselves.
bool empty_directory(int fd, int depth) {
    const auto names = names_in(fd);
    if (!names) return false;
    bool all = true;
    for (const auto& name : *names) {
        struct stat st {};
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            all = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const Fd child = depth < kMaxDepth ? open_directory_at(fd, name, st) : Fd(-1);
            if (!child.ok() || !empty_directory(child.get(), depth + 1) ||
                ::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0)
                all = false;
        } else if (::unlinkat(fd, name.c_str(), 0) != 0) {
            all = false;
        }
    }
    return all;
}

bool starts_with_dir(const std::string& path, const std::string& dir) {
    return path.starts_with(dir) && (path.size() == dir.size() || path[dir.size()] == '/');
}

std::string link_text(const std::string& path) {
    char buffer[4096];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// What the user's processes work in: their working directories, programs and open files, as
// the kernel names them. nullopt when /proc cannot be read: then nothing counts as unused.
std::optional<std::vector<std::string>> paths_in_use() {
    const Fd proc(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!proc.ok()) return std::nullopt;
    const auto pids = names_in(proc.get());
    if (!pids) return std::nullopt;
    std::vector<std::string> used;
    for (const auto& pid : *pids) {
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string base = "/proc/" + pid;
        for (const char* what : {"/cwd", "/exe"}) used.push_back(link_text(base + what));
        const Fd fds(::open((base + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fds.ok()) continue;
        if (const auto names = names_in(fds.get()))
            for (const auto& fd : *names) used.push_back(link_text(base + "/fd/" + fd));
    }
    return used;
}

bool old_enough(const struct stat& st, std::chrono::seconds minimum_age) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return st.st_mtim.tv_sec <= now.tv_sec && now.tv_sec - st.st_mtim.tv_sec >= minimum_age.count();
}

}  // namespace

int remove_leftover_update_directories_in(const std::filesystem::path& parent, std::string_view app_name,
                                          std::chrono::seconds minimum_age) {
    const Fd dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.ok()) return 0;
    const auto names = names_in(dir.get());
    if (!names) return 0;
    std::vector<std::pair<std::string, struct stat>> candidates;
    for (const auto& name : *names) {
        struct stat st {};
        if (!is_update_directory_name(name, app_name)) continue;
        if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || !old_enough(st, minimum_age)) continue;
        candidates.emplace_back(name, st);
    }
    if (candidates.empty()) return 0;
    // The kernel names open files by their real path.
    char* real = ::realpath(parent.c_str(), nullptr);
    if (real == nullptr) return 0;
    const std::string real_parent = real;
    std::free(real);
    const auto used = paths_in_use();
    if (!used) return 0;
    int removed = 0;
    for (const auto& [name, st] : candidates) {
        const std::string path = real_parent + "/" + name;
        bool busy = false;
        for (const auto& u : *used) busy = busy || starts_with_dir(u, path);
        if (busy) continue;
        const Fd child = open_directory_at(dir.get(), name, st);
        if (!child.ok() || !empty_directory(child.get(), 1)) continue;
        if (::unlinkat(dir.get(), name.c_str(), AT_REMOVEDIR) == 0) ++removed;
    }
    return removed;
}

}  // namespace vantil::update
