/*
 * Creates a file through the Win32 API, writes the text to it in one call and flushes it before
 * reporting success. FileHandle owns the handle, so each return path closes it. Failures come back
 * as text built by describe from the Windows error code.
 */
#include <windows.h>

#include "secret_file.hpp"

namespace vantil::tool {
namespace {

class FileHandle {
  public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    [[nodiscard]] HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

std::string describe(const char* what, const std::filesystem::path& path, DWORD error) {
    return std::string(what) + " " + path.string() + " (error " + std::to_string(error) + ")";
}

}  // namespace

// The file gets the default ACL of its folder; a key kept in the user's profile is readable by
// that user (and administrators) only.
std::expected<void, std::string> write_secret_file(const std::filesystem::path& path, std::string_view text,
                                                   bool replace) {
    // Share mode 0 keeps others from opening the file while this handle is open. CREATE_NEW fails
    // if the path exists, while CREATE_ALWAYS empties an existing file.
    const FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, replace ? CREATE_ALWAYS : CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        // Saved at once, since later calls could change the thread's last error.
        const DWORD error = GetLastError();
        return std::unexpected(
            describe(error == ERROR_FILE_EXISTS ? "will not overwrite" : "cannot create", path, error));
    }
    DWORD written = 0;
    if (!WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size() || !FlushFileBuffers(file.get()))
        return std::unexpected(describe("cannot write", path, GetLastError()));
    return {};
}

}  // namespace vantil::tool
