/*
 * Checks the names an update directory is built from and creates that directory under a random
 * suffix. Creation does not run the name check itself, so a caller has to do that first. A suffix
 * that is already taken is replaced by a new one for a limited number of attempts, and any other
 * error is returned at once.
 */
#include "update/install/update_directory.hpp"

#include <array>
#include <string>

#include "os/excerpt.hpp"
#include "os/native_text.hpp"
#include "os/random_bytes.hpp"
#include "os/temp_dir.hpp"
#include "update/install/install_fs.hpp"
#include "update/install/io_message.hpp"
#include "update/install/zip_entry_path.hpp"

namespace vantil::update {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Six characters drawn uniformly: bytes at or above 248 (4 * 62) are drawn again.
Result<std::string> random_suffix() {
    std::string out;
    std::array<unsigned char, 16> pool{};
    // One pool of 16 bytes nearly always suffices; it is refilled only when more than ten of them
    // were rejected.
    while (out.size() < 6) {
        if (auto filled = os::fill_random_bytes(pool); !filled) return std::unexpected(io_error(filled.error()));
        for (const unsigned char b : pool) {
            // Without the limit, 248 to 255 would map to A to H once more and make those eight
            // letters likelier than the rest.
            if (b < 248 && out.size() < 6) out += kAlphabet[b % kAlphabet.size()];
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> update_directory_name_problem(std::string_view app_name, std::string_view version) {
    const struct {
        const char* what;
        std::string_view value;
    } parts[] = {{"the name", app_name}, {"the version", version}};
    for (const auto& part : parts) {
        if (part.value.empty()) return std::string(part.what) + " is empty";
        if (!is_valid_windows_name(part.value) || part.value == "." || part.value == "..") {
            return std::string(part.what) + " \"" + os::excerpt(part.value) +
                   "\" is not a plain file name (no / or \\, drive, colon, device name, or trailing dot or space)";
        }
    }
    // "NAME-VERSION-updater-XXXXXX" is one longer than "NAME-VERSION-installer.exe".
    const std::size_t length = os::utf8_to_utf16(app_name).size() + os::utf8_to_utf16(version).size() + 16;
    // Counted in UTF-16 units. The 16 covers the hyphen between name and version, the nine
    // characters of "-updater-" and the six random ones: "App" and "1.2.0" give 3 + 5 + 16 = 24.
    if (length > 255) {
        return "the name and the version are too long: the update directory's name would have " +
               std::to_string(length) + " characters, at most 255 are allowed";
    }
    return std::nullopt;
}

Result<std::filesystem::path> create_update_directory_in(const std::filesystem::path& parent, std::string_view app_name,
                                                         std::string_view version) {
    const std::string stem = std::string(app_name) + "-" + std::string(version) + "-updater-";
    for (std::size_t attempt = 0; attempt < kUpdateDirectoryAttempts; ++attempt) {
        auto suffix = random_suffix();
        if (!suffix) return std::unexpected(suffix.error());
        const std::filesystem::path candidate = parent / os::utf8_to_native(stem + *suffix);
        auto made = fs::create_directory(candidate);
        if (made) return candidate;
        // Only a name collision goes round again with a fresh suffix.
        if (!fs::is_already_exists(made.error())) return std::unexpected(io_error(made.error(), candidate));
    }
    // Reached only when every attempt met an existing name, so the message names the parent and
    // not a single candidate.
    return fail(ErrorKind::Io, at_path("too many temporary files exist", parent));
}

Result<std::filesystem::path> create_update_directory(std::string_view app_name, std::string_view version) {
    auto temp = os::user_temp_dir();
    if (!temp) return std::unexpected(io_error(temp.error()));
    return create_update_directory_in(*temp, app_name, version);
}

}  // namespace vantil::update
