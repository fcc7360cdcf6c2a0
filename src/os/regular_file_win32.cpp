/*
 * Opens a path with Win32 calls and reads it into memory, refusing whatever is not a file on disk.
 * Checks run from the name, through the path's attributes, to the open handle, since a device must
 * be turned away before it is opened while the file's type and size are known only afterwards.
 * Refusals that FileError can express use its codes; other failures keep their Windows error code.
 */
#include "os/regular_file.hpp"

#include <windows.h>

#include <array>
#include <string_view>

namespace vantil::os {
namespace {

std::error_code last_error() {
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

wchar_t upper(wchar_t c) {
    // Changes ASCII letters only, so the result does not depend on the locale.
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// Only `a` is folded, so `b` must already be in upper case.
bool equals_upper(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != b[i]) return false;
    }
    return true;
}

// A last component Windows opens as a device wherever it stands: CON, NUL, COM1, "nul.txt", ...
bool names_a_device(const std::filesystem::path& path) {
    const std::wstring& text = path.native();
    if (text.starts_with(L"\\\\.\\") || text.starts_with(L"//./")) return true;
    const std::wstring name = path.filename().native();
    // The base name ends at the first dot or colon, and trailing spaces go too: "com1.log" gives
    // "com1", and "NUL .txt" gives "NUL". With neither character present the whole name is kept.
    std::wstring_view base = std::wstring_view(name).substr(0, name.find_first_of(L".:"));
    while (!base.empty() && (base.back() == L' ' || base.back() == L'.')) base.remove_suffix(1);
    static constexpr std::array<std::wstring_view, 7> kFixed = {L"CON",    L"PRN",     L"AUX",   L"NUL",
                                                                L"CONIN$", L"CONOUT$", L"CLOCK$"};
    for (const auto fixed : kFixed) {
        if (equals_upper(base, fixed)) return true;
    }
    // Exactly one character may follow COM or LPT, so "COM10" is not matched here.
    if (base.size() != 4 || (!equals_upper(base.substr(0, 3), L"COM") && !equals_upper(base.substr(0, 3), L"LPT"))) {
        return false;
    }
    const wchar_t digit = base[3];
    // Windows also reserves the superscript digits one, two and three as port numbers.
    return (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
}

}  // namespace

std::expected<RegularFile, std::error_code> RegularFile::open(const std::filesystem::path& path) {
    // Refused by name before anything is opened: opening a serial port may wait.
    if (names_a_device(path)) return std::unexpected(make_error_code(FileError::DeviceName));
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a failed lookup would
    // pass for a folder. Such a failure is left for CreateFileW to report.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::unexpected(make_error_code(FileError::Folder));
    }
    // Sharing reads only: the open fails while another program has the file open for writing, and
    // none can start writing while this handle lives.
    const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
            return std::unexpected(make_error_code(FileError::InUse));
        }
        return std::unexpected(std::error_code(static_cast<int>(error), std::system_category()));
    }
    // The object owns the handle from here and closes it on each early return below.
    RegularFile file(reinterpret_cast<std::intptr_t>(h), 0);
    if (::GetFileType(h) != FILE_TYPE_DISK) return std::unexpected(make_error_code(FileError::NotRegular));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) return std::unexpected(last_error());
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return std::unexpected(make_error_code(FileError::Folder));
    // The size comes in two 32-bit halves: high 1 and low 5 give 4294967301.
    file.size_ = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    return file;
}

std::expected<std::vector<unsigned char>, std::error_code> RegularFile::read_all() {
    std::vector<unsigned char> bytes;
    bytes.reserve(static_cast<std::size_t>(size_));
    unsigned char buffer[1 << 16];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, sizeof buffer, &n, nullptr)) {
            return std::unexpected(last_error());
        }
        // A successful read of zero bytes marks the end of the file.
        if (n == 0) return bytes;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
}

void RegularFile::close() noexcept {
    if (handle_ != kNone) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = kNone;
}

}  // namespace vantil::os
