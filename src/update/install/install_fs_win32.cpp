/*
 * Carries out the directory, file and link operations through the wide-character Win32 calls and
 * returns failures as GetLastError codes in the system category. Paths pass through long_form
 * before they reach the system, and an open handle lives either in a File, which the caller
 * receives, or in a ScopedHandle, which ends with the function. Anything carrying the
 * reparse-point attribute is treated as a link, and only is_regular_file follows links. read_link
 * decodes the reparse buffer by hand, while remove_tree takes its names from list_directory and
 * works from an explicit stack.
 */
#include "update/install/install_fs.hpp"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "os/native_text.hpp"
#include "update/install/long_path_win32.hpp"

namespace vantil::update::fs {
namespace {

// Has to run before any other Win32 call, which could replace the thread's last error.
std::error_code last_error() {
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

HANDLE handle_of(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// Not in every SDK's headers.
constexpr DWORD kAllowUnprivilegedCreate = 0x2;
constexpr DWORD kGetReparsePoint = 0x000900A8;  // FSCTL_GET_REPARSE_POINT
// The two reparse tags whose target read_link can extract; it refuses others with an error.
constexpr DWORD kTagSymlink = 0xA000000C;
constexpr DWORD kTagMountPoint = 0xA0000003;

// The head of a reparse-point buffer as the system returns it; the field layout is the
// documented one for symbolic links (mount points lack the flags word).
struct ReparseHead {
    DWORD tag;
    WORD data_length;
    WORD reserved;
    // Offsets and lengths count bytes, not characters, and the offsets start at the name area
    // behind the head, not at the start of the buffer.
    WORD substitute_offset;
    WORD substitute_length;
    WORD print_offset;
    WORD print_length;
};

// Closes a handle on every return path of a function that keeps it to itself. It cannot be copied,
// since two owners would close the same handle twice.
class ScopedHandle {
  public:
    explicit ScopedHandle(HANDLE h) : h_(h) {}
    ~ScopedHandle() {
        if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    [[nodiscard]] HANDLE get() const { return h_; }

  private:
    HANDLE h_;
};

// A link's target does not go through here: create_link stores it as given apart from its
// separators.
std::wstring long_form(const std::filesystem::path& path) {
    return long_path_form(path.native());
}

}  // namespace

std::string os_error_text(const std::error_code& error) {
    std::string text;
    // The number alone is ambiguous: 32 is a sharing violation in the system category but EPIPE in
    // the generic one, so the category is checked along with the value.
    const bool system = error.category() == std::system_category();
    if (system && (error.value() == ERROR_SHARING_VIOLATION || error.value() == ERROR_LOCK_VIOLATION)) {
        // The system's own texts ("Sharing violation" under some) leave out who holds the file.
        text = "The file is in use by another program";
    } else if (system && error.value() == ERROR_FILENAME_EXCED_RANGE) {
        text = "The file name or path is too long";
    } else if (error.category() == std::generic_category()) {
        text = std::strerror(error.value());
    } else {
        // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call allocates the text itself and writes its
        // address into this pointer, hence the cast of &buffer and the LocalFree below.
        // FORMAT_MESSAGE_IGNORE_INSERTS is needed because no arguments are passed for placeholders
        // such as %1.
        wchar_t* buffer = nullptr;
        const DWORD n = ::FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
            static_cast<DWORD>(error.value()), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
        if (n > 0 && buffer != nullptr) {
            std::wstring message(buffer, n);
            // System messages usually end in a line break, which would separate the text from the
            // error number added at the end.
            while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
                message.pop_back();
            text = os::native_to_utf8(message);
        } else {
            text = "Unknown error";
        }
        if (buffer != nullptr) ::LocalFree(buffer);
    }
    return text + " (os error " + std::to_string(error.value()) + ")";
}

bool is_already_exists(const std::error_code& error) {
    // CreateDirectoryW reports a taken name with the first code, CreateFileW with CREATE_NEW with
    // the second.
    return error.value() == ERROR_ALREADY_EXISTS || error.value() == ERROR_FILE_EXISTS;
}

std::error_code not_a_directory_error() {
    return {ERROR_DIRECTORY, std::system_category()};
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // INVALID_HANDLE_VALUE is also -1, so kNone matches the system's own mark for no handle.
        if (handle_ != kNone) ::CloseHandle(handle_of(handle_));
        handle_ = std::exchange(other.handle_, kNone);
    }
    return *this;
}

File::~File() {
    if (handle_ != kNone) ::CloseHandle(handle_of(handle_));
}

FsResult<void> File::write_all(std::span<const unsigned char> bytes) {
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit length, so a larger span is split: 2.5 GiB goes out as 1 GiB, 1
        // GiB and 0.5 GiB when each call writes its whole chunk. Without the cap, the cast would
        // drop the upper bits of the size.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handle_of(handle_), bytes.data(), chunk, &written, nullptr)) {
            return std::unexpected(last_error());
        }
        bytes = bytes.subspan(written);
    }
    return {};
}

FsResult<void> File::close() {
    // The member is cleared before the call, so the destructor does not close the handle a second
    // time if CloseHandle fails.
    if (!::CloseHandle(handle_of(std::exchange(handle_, kNone)))) return std::unexpected(last_error());
    return {};
}

FsResult<void> create_directory(const std::filesystem::path& path) {
    if (!::CreateDirectoryW(long_form(path).c_str(), nullptr)) return std::unexpected(last_error());
    return {};
}

FsResult<File> create_new_file(const std::filesystem::path& path) {
    // FILE_SHARE_DELETE lets the file be renamed or deleted while this handle is open, and
    // CREATE_NEW makes the existence test and the creation one step.
    const HANDLE h = ::CreateFileW(long_form(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::unexpected(last_error());
    return File(reinterpret_cast<std::intptr_t>(h));
}

FsResult<File> open_for_extraction(const std::filesystem::path& path, bool replace, bool& is_link) {
    is_link = false;
    const DWORD attributes = ::GetFileAttributesW(long_form(path).c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so it must be ruled out before a bit is tested;
    // otherwise a missing file would pass for a link. A failed lookup is not reported here, as the
    // open below gives its own error.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        is_link = true;
        return File();
    }
    // FILE_FLAG_OPEN_REPARSE_POINT: a link that appeared meanwhile is opened itself, not followed.
    const HANDLE h = ::CreateFileW(long_form(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   replace ? CREATE_ALWAYS : CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::unexpected(last_error());
    // Owned from here on, so the early returns below close the handle.
    File file(reinterpret_cast<std::intptr_t>(h));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) return std::unexpected(last_error());
    // Asks about the opened handle rather than the path, so the answer holds for the very object
    // that would be written to.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        is_link = true;
        return File();
    }
    return file;
}

FsResult<void> remove_file(const std::filesystem::path& path) {
    if (!::DeleteFileW(long_form(path).c_str())) return std::unexpected(last_error());
    return {};
}

FsResult<void> remove_link(const std::filesystem::path& path) {
    // A directory link carries the directory attribute and has to go through RemoveDirectoryW,
    // which removes the link and leaves its target alone; DeleteFileW would refuse it.
    const DWORD attributes = ::GetFileAttributesW(long_form(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        if (!::RemoveDirectoryW(long_form(path).c_str())) return std::unexpected(last_error());
        return {};
    }
    return remove_file(path);
}

FsResult<EntryType> entry_type(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(long_form(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        // The second code means that a parent directory is missing, which also counts as nothing
        // standing at the path.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return EntryType::Missing;
        return std::unexpected(std::error_code(static_cast<int>(error), std::system_category()));
    }
    // Tested before the directory bit, because a link to a directory carries both attributes.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryType::Link;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryType::Directory;
    return EntryType::File;
}

bool is_regular_file(const std::filesystem::path& path) {
    // Opened without FILE_FLAG_OPEN_REPARSE_POINT, so that links are followed to their end.
    ScopedHandle h(::CreateFileW(long_form(path).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (h.get() == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h.get(), &info)) return false;
    // The file type check keeps out devices such as NUL and pipes, which can be opened by path but
    // are not files on disk.
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && ::GetFileType(h.get()) == FILE_TYPE_DISK;
}

FsResult<std::string> read_link(const std::filesystem::path& path) {
    ScopedHandle h(::CreateFileW(long_form(path).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (h.get() == INVALID_HANDLE_VALUE) return std::unexpected(last_error());
    // 16 KiB is the largest reparse buffer Windows allows, so no retry with a larger one is
    // needed.
    alignas(8) unsigned char buffer[16 * 1024];
    DWORD returned = 0;
    if (!::DeviceIoControl(h.get(), kGetReparsePoint, nullptr, 0, buffer, sizeof buffer, &returned, nullptr)) {
        return std::unexpected(last_error());
    }
    ReparseHead head{};
    // The head is copied out only once the system has filled that many bytes; a shorter reply
    // counts as invalid data.
    if (returned < sizeof head) return std::unexpected(std::error_code(ERROR_INVALID_DATA, std::system_category()));
    std::memcpy(&head, buffer, sizeof head);
    std::size_t names_at = sizeof head;
    if (head.tag == kTagSymlink) {
        // The names start at byte 20 for a symbolic link (a head of 16 plus 4 for the flags) and
        // at byte 16 for a mount point.
        names_at += sizeof(ULONG);  // the flags word
    } else if (head.tag != kTagMountPoint) {
        return std::unexpected(std::error_code(ERROR_NOT_A_REPARSE_POINT, std::system_category()));
    }
    const std::size_t start = names_at + head.substitute_offset;
    // Offset and length come from the stored data, so they are held against the bytes actually
    // returned before anything is copied. Both are 16-bit values, so the sum cannot overflow.
    if (start + head.substitute_length > returned) {
        return std::unexpected(std::error_code(ERROR_INVALID_DATA, std::system_category()));
    }
    // The length is in bytes: 20 bytes make a target of 10 UTF-16 units.
    std::wstring target(head.substitute_length / sizeof(wchar_t), L'\0');
    std::memcpy(target.data(), buffer + start, target.size() * sizeof(wchar_t));
    return os::native_to_utf8(target);
}

FsResult<void> create_link(const std::string& target, const std::filesystem::path& path, bool to_directory) {
    std::wstring native = os::utf8_to_native(target);
    // The target arrives with "/" between components, while Windows expects backslashes inside a
    // stored link target.
    for (auto& c : native) {
        if (c == L'/') c = L'\\';
    }
    // Windows fixes at creation whether a symbolic link stands for a file or a directory, so the
    // caller has to know the kind of the target.
    const DWORD kind = to_directory ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
    bool made = ::CreateSymbolicLinkW(long_form(path).c_str(), native.c_str(), kind | kAllowUnprivilegedCreate);
    // Systems before developer mode refuse the unprivileged flag itself.
    if (!made && ::GetLastError() == ERROR_INVALID_PARAMETER) {
        made = ::CreateSymbolicLinkW(long_form(path).c_str(), native.c_str(), kind);
    }
    if (!made) return std::unexpected(last_error());
    // Some systems report success without making a link; an entry silently missing from the
    // extracted tree would be lost data, so that counts as not supported.
    const DWORD attributes = ::GetFileAttributesW(long_form(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return std::unexpected(std::error_code(ERROR_NOT_SUPPORTED, std::system_category()));
    }
    return {};
}

FsResult<void> remove_tree(const std::filesystem::path& path) {
    // Iterative, so that a deep tree cannot exhaust the stack: a directory is removed once
    // everything below it is. A link (file or directory) is removed itself.
    struct Pending {
        std::wstring path;
        bool emptied;
    };
    std::vector<Pending> pending{{long_form(path), false}};
    while (!pending.empty()) {
        if (pending.back().emptied) {
            if (!::RemoveDirectoryW(pending.back().path.c_str())) return std::unexpected(last_error());
            pending.pop_back();
            continue;
        }
        // Marked before its children are pushed on top. For a directory a holding b, a is listed,
        // b is listed and removed, and only then does a come up again, now empty, for
        // RemoveDirectoryW.
        pending.back().emptied = true;
        // A copy, because pushing a child can move the vector's elements.
        const std::wstring dir = pending.back().path;
        auto names = list_directory(dir);
        if (!names) return std::unexpected(names.error());
        for (const auto& name : *names) {
            std::wstring child = dir + L"\\" + name;
            const DWORD attributes = ::GetFileAttributesW(child.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES) return std::unexpected(last_error());
            const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            // Only real directories are descended into; entering a directory link would delete
            // files outside the tree.
            if (directory && !link) {
                pending.push_back({std::move(child), false});
                continue;
            }
            // DeleteFileW refuses a read-only file, so the mark is cleared first. The result is
            // not checked, since a failure shows up in the removal that follows.
            if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
                ::SetFileAttributesW(child.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
            }
            const BOOL removed = directory ? ::RemoveDirectoryW(child.c_str()) : ::DeleteFileW(child.c_str());
            if (!removed) return std::unexpected(last_error());
        }
    }
    return {};
}

FsResult<std::vector<os::NativeString>> list_directory(const std::filesystem::path& path) {
    WIN32_FIND_DATAW data{};
    const std::wstring pattern = long_form(path) + L"\\*";
    const HANDLE find = ::FindFirstFileW(pattern.c_str(), &data);
    std::vector<os::NativeString> names;
    if (find == INVALID_HANDLE_VALUE) {
        // An empty drive root has no "." or ".." entries, so the search can find nothing at all;
        // that is an empty list, not an error.
        if (::GetLastError() == ERROR_FILE_NOT_FOUND) return names;
        return std::unexpected(last_error());
    }
    DWORD error = ERROR_NO_MORE_FILES;
    // FindFirstFileW has already delivered the first entry, so each round uses data before asking
    // for the next one.
    do {
        const std::wstring_view name = data.cFileName;
        if (name != L"." && name != L"..") names.emplace_back(name);
        if (!::FindNextFileW(find, &data)) {
            // Saved before FindClose, which could change the last error. ERROR_NO_MORE_FILES is
            // the normal end; with another code the names gathered so far are dropped and the
            // error is returned.
            error = ::GetLastError();
            break;
        }
    } while (true);
    ::FindClose(find);
    if (error != ERROR_NO_MORE_FILES)
        return std::unexpected(std::error_code(static_cast<int>(error), std::system_category()));
    return names;
}

}  // namespace vantil::update::fs
