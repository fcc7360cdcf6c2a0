// Every file and directory of a leftover is opened before anything is removed: files
// exclusively (a file another program holds open, such as a running installer, fails that, and
// the leftover stays whole), directories without sharing deletion (so none can be renamed or
// swapped for a junction while the paths below it are used), each with
// FILE_FLAG_OPEN_REPARSE_POINT and checked through its handle, so a link, junction or other
// reparse point is removed itself and never entered. Then each is marked for deletion through
// its own handle: all files first, then the directories deepest first.
#include <aclapi.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "os/native_text.hpp"
#include "update/install/leftover_cleanup.hpp"
#include "update/install/long_path_win32.hpp"

namespace vantil::update {
namespace {

constexpr int kMaxDepth = 64;
constexpr std::size_t kMaxEntries = 100000;

class Handle {
  public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            close();
            h_ = std::exchange(other.h_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    ~Handle() { close(); }
    [[nodiscard]] HANDLE get() const { return h_; }
    [[nodiscard]] bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
    void close() {
        if (ok()) ::CloseHandle(std::exchange(h_, INVALID_HANDLE_VALUE));
    }

  private:
    HANDLE h_;
};

struct Opened {
    Handle handle;
    BY_HANDLE_FILE_INFORMATION info{};
    [[nodiscard]] bool is_directory() const {
        return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
               (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    }
};

// Opens what stands at `path` itself (never what a reparse point names) for deletion.
bool open_for_removal(const std::wstring& path, bool directory, Opened& out) {
    const DWORD access =
        DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | (directory ? FILE_LIST_DIRECTORY | READ_CONTROL : 0);
    const DWORD share = directory ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
    out.handle = Handle(::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return out.handle.ok() && ::GetFileInformationByHandle(out.handle.get(), &out.info);
}

// The entries of a directory found by name (the temporary directory itself).
std::vector<std::pair<std::wstring, DWORD>> list(const std::wstring& dir, bool& ok) {
    std::vector<std::pair<std::wstring, DWORD>> entries;
    WIN32_FIND_DATAW data{};
    const HANDLE find = ::FindFirstFileW((dir + L"\\*").c_str(), &data);
    ok = find != INVALID_HANDLE_VALUE;
    if (!ok) return entries;
    do {
        const std::wstring_view name = data.cFileName;
        if (name != L"." && name != L"..") entries.emplace_back(name, data.dwFileAttributes);
    } while (::FindNextFileW(find, &data));
    ok = ::GetLastError() == ERROR_NO_MORE_FILES;
    ::FindClose(find);
    return entries;
}

// The entries of a directory read through its own handle: opening it again by name would
// conflict with the deletion access the handle holds.
std::vector<std::pair<std::wstring, DWORD>> list(HANDLE dir, bool& ok) {
    std::vector<std::pair<std::wstring, DWORD>> entries;
    alignas(8) unsigned char buffer[64 * 1024];
    for (FILE_INFO_BY_HANDLE_CLASS what = FileIdBothDirectoryRestartInfo;; what = FileIdBothDirectoryInfo) {
        if (!::GetFileInformationByHandleEx(dir, what, buffer, sizeof buffer)) {
            ok = ::GetLastError() == ERROR_NO_MORE_FILES;
            return entries;
        }
        for (std::size_t at = 0;;) {
            const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + at);
            const std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") entries.emplace_back(name, info->FileAttributes);
            if (info->NextEntryOffset == 0) break;
            at += info->NextEntryOffset;
        }
    }
}

// Opens everything below the directory `dir` (already open) into `held`, parents before what
// they hold; false as soon as anything cannot be opened.
bool open_tree(const std::wstring& dir, HANDLE dir_handle, int depth, std::vector<Opened>& held) {
    bool ok = false;
    const auto entries = list(dir_handle, ok);
    if (!ok) return false;
    for (const auto& [name, attributes] : entries) {
        if (held.size() >= kMaxEntries) return false;
        const std::wstring path = dir + L"\\" + name;
        Opened opened;
        const bool looks_directory =
            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        if (!open_for_removal(path, looks_directory, opened)) return false;
        const bool directory = opened.is_directory();
        if (directory != looks_directory) return false;  // changed since it was listed
        const HANDLE handle = opened.handle.get();
        held.push_back(std::move(opened));
        if (directory && (depth >= kMaxDepth || !open_tree(path, handle, depth + 1, held))) return false;
    }
    return true;
}

// Marks (or unmarks) what `opened` holds for deletion when its handle closes; a read-only
// mark, which refuses deletion, is lifted first and put back on unmarking.
bool mark_for_deletion(Opened& opened, bool remove) {
    const DWORD attributes = opened.info.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = remove ? attributes & ~DWORD{FILE_ATTRIBUTE_READONLY} : attributes;
        if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        ::SetFileInformationByHandle(opened.handle.get(), FileBasicInfo, &basic, sizeof basic);
    }
    FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(remove)};
    return ::SetFileInformationByHandle(opened.handle.get(), FileDispositionInfo, &disposition, sizeof disposition);
}

// Every file is marked while all stay open, and only when each took the mark do they go: a
// file that refuses (a program image that runs without a handle to itself) keeps the leftover
// whole. Then the directories, emptied, deepest first.
bool remove_held(std::vector<Opened>& held, Opened& top) {
    std::vector<Opened*> files;
    std::vector<Opened*> directories;
    for (auto& opened : held) (opened.is_directory() ? directories : files).push_back(&opened);
    std::size_t marked = 0;
    while (marked < files.size() && mark_for_deletion(*files[marked], true)) ++marked;
    if (marked < files.size()) {
        for (std::size_t i = 0; i < marked; ++i) mark_for_deletion(*files[i], false);
        return false;
    }
    for (auto* file : files) file->handle.close();
    directories.insert(directories.begin(), &top);  // parents before what they hold
    for (auto it = directories.rbegin(); it != directories.rend(); ++it) {
        const bool ok = mark_for_deletion(**it, true);
        (*it)->handle.close();
        if (!ok) return false;
    }
    return true;
}

// The owner a new file of this user gets: the user, or the token's default owner (an elevated
// administrator's objects belong to the Administrators group).
bool owned_by_user(HANDLE object) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                          &descriptor) != ERROR_SUCCESS)
        return false;
    bool mine = false;
    HANDLE token = nullptr;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        for (const TOKEN_INFORMATION_CLASS what : {TokenUser, TokenOwner}) {
            DWORD size = 0;
            ::GetTokenInformation(token, what, nullptr, 0, &size);
            std::vector<unsigned char> buffer(size);
            if (size == 0 || !::GetTokenInformation(token, what, buffer.data(), size, &size)) continue;
            const PSID sid = what == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                               : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
            mine = mine || ::EqualSid(sid, owner);
        }
        ::CloseHandle(token);
    }
    ::LocalFree(descriptor);
    return mine;
}

bool old_enough(const FILETIME& changed, std::chrono::seconds minimum_age) {
    FILETIME now_time{};
    ::GetSystemTimeAsFileTime(&now_time);
    const auto ticks = [](const FILETIME& t) { return ULARGE_INTEGER{{t.dwLowDateTime, t.dwHighDateTime}}.QuadPart; };
    const unsigned long long now = ticks(now_time);
    const unsigned long long then = ticks(changed);
    return then <= now && (now - then) / 10'000'000ULL >= static_cast<unsigned long long>(minimum_age.count());
}

}  // namespace

int remove_leftover_update_directories_in(const std::filesystem::path& parent, std::string_view app_name,
                                          std::chrono::seconds minimum_age) {
    const std::wstring base = fs::long_path_form(std::filesystem::absolute(parent).wstring());
    bool listed = false;
    const auto entries = list(base, listed);
    int removed = 0;
    for (const auto& [name, attributes] : entries) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) continue;
        if (!is_update_directory_name(os::native_to_utf8(name), app_name)) continue;
        const std::wstring path = base + L"\\" + name;
        Opened top;
        if (!open_for_removal(path, true, top) || !top.is_directory() || !owned_by_user(top.handle.get()) ||
            !old_enough(top.info.ftLastWriteTime, minimum_age))
            continue;
        std::vector<Opened> held;
        if (!open_tree(path, top.handle.get(), 1, held)) continue;  // in use, or changing: kept whole
        if (remove_held(held, top)) ++removed;
    }
    return removed;
}

}  // namespace vantil::update
