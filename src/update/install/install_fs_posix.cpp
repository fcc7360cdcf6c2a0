/*
 * Carries out the directory, file and link operations through direct POSIX calls and hands each
 * failed call back as its errno value inside std::expected. An open descriptor lives in a File,
 * which is filled through write_all and ended with close, the one way to learn of a failure at
 * closing. Links are examined with lstat or O_NOFOLLOW and so are not followed at the last
 * component, except in is_regular_file, which follows them on purpose. remove_tree builds on
 * list_directory and works from an explicit stack.
 */
#include "update/install/install_fs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantil::update::fs {
namespace {

// Has to run directly after the failed call, since a later library call may overwrite errno.
std::error_code last_error() {
    return {errno, std::generic_category()};
}

int fd_of(std::intptr_t handle) {
    return static_cast<int>(handle);
}

}  // namespace

std::string os_error_text(const std::error_code& error) {
    return std::string(std::strerror(error.value())) + " (os error " + std::to_string(error.value()) + ")";
}

bool is_already_exists(const std::error_code& error) {
    return error.value() == EEXIST;
}

std::error_code not_a_directory_error() {
    return {ENOTDIR, std::generic_category()};
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far is closed first, or it would leak; an error from that close
        // is dropped.
        if (handle_ != kNone) ::close(fd_of(handle_));
        handle_ = std::exchange(other.handle_, kNone);
    }
    return *this;
}

File::~File() {
    if (handle_ != kNone) ::close(fd_of(handle_));
}

FsResult<void> File::write_all(std::span<const unsigned char> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_of(handle_), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        // A write may take fewer bytes than asked: if 4 of 10 are taken, the loop goes round again
        // with the remaining 6.
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

FsResult<void> File::close() {
    // The handle is given up before closing, so the destructor cannot close the same number again,
    // even when this close reports an error. By then the number could belong to another open file.
    const int fd = fd_of(std::exchange(handle_, kNone));
    if (::close(fd) != 0 && errno != EINTR) return std::unexpected(last_error());
    return {};
}

FsResult<void> create_directory(const std::filesystem::path& path) {
    if (::mkdir(path.c_str(), 0777) != 0) return std::unexpected(last_error());
    return {};
}

FsResult<File> create_new_file(const std::filesystem::path& path) {
    // O_EXCL makes the existence test and the creation one step, and it also refuses a link
    // standing at the name. The umask narrows the 0666 mode.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(last_error());
    return File(fd);
}

FsResult<File> open_for_extraction(const std::filesystem::path& path, bool replace, bool& is_link) {
    is_link = false;
    const int mode = replace ? O_TRUNC : O_EXCL;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | mode | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return File(fd);
    const std::error_code error = last_error();
    // With O_NOFOLLOW a final link gives ELOOP, with O_EXCL it gives EEXIST. Both codes have other
    // causes too, such as an ordinary file already there, so lstat decides; if it finds no link,
    // the first error is returned.
    if (error.value() == ELOOP || error.value() == EEXIST) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            is_link = true;
            return File();
        }
    }
    return std::unexpected(error);
}

FsResult<void> remove_file(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0) return std::unexpected(last_error());
    return {};
}

FsResult<void> remove_link(const std::filesystem::path& path) {
    return remove_file(path);
}

FsResult<EntryType> entry_type(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        // ENOENT also covers a missing parent directory. Other failures, such as a file in the
        // middle of the path (ENOTDIR), stay errors.
        if (errno == ENOENT) return EntryType::Missing;
        return std::unexpected(last_error());
    }
    if (S_ISLNK(st.st_mode)) return EntryType::Link;
    if (S_ISDIR(st.st_mode)) return EntryType::Directory;
    if (S_ISREG(st.st_mode)) return EntryType::File;
    return EntryType::Other;
}

bool is_regular_file(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

FsResult<std::string> read_link(const std::filesystem::path& path) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return std::unexpected(last_error());
        // readlink cuts a long target without an error, so a completely filled buffer may hold
        // only part of it. A target of 255 bytes fits the first time; one of 256 is read again
        // into 512.
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

FsResult<void> create_link(const std::string& target, const std::filesystem::path& path, bool) {
    if (::symlink(target.c_str(), path.c_str()) != 0) return std::unexpected(last_error());
    return {};
}

FsResult<void> remove_tree(const std::filesystem::path& path) {
    // Iterative, so that a deep tree cannot exhaust the stack: a directory is removed once
    // everything below it is.
    struct Pending {
        std::string path;
        bool emptied;
    };
    std::vector<Pending> pending{{path.native(), false}};
    while (!pending.empty()) {
        if (pending.back().emptied) {
            if (::rmdir(pending.back().path.c_str()) != 0) return std::unexpected(last_error());
            pending.pop_back();
            continue;
        }
        pending.back().emptied = true;
        // A copy, because the push_back below can move the vector's elements.
        const std::string dir = pending.back().path;
        auto names = list_directory(dir);
        if (!names) return std::unexpected(names.error());
        for (const auto& name : *names) {
            std::string child = dir + "/" + name;
            struct stat st {};
            if (::lstat(child.c_str(), &st) != 0) return std::unexpected(last_error());
            if (S_ISDIR(st.st_mode)) {
                pending.push_back({std::move(child), false});
            } else if (::unlink(child.c_str()) != 0) {
                return std::unexpected(last_error());
            }
        }
    }
    return {};
}

FsResult<std::vector<os::NativeString>> list_directory(const std::filesystem::path& path) {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return std::unexpected(last_error());
    std::vector<os::NativeString> names;
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    const std::error_code error = errno != 0 ? last_error() : std::error_code();
    ::closedir(dir);
    if (error) return std::unexpected(error);
    return names;
}

}  // namespace vantil::update::fs
