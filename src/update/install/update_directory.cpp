#include "update/install/update_directory.hpp"

#include <array>
#include <string>

#include "os/native_text.hpp"
#include "os/random_bytes.hpp"
#include "os/temp_dir.hpp"
#include "update/install/install_fs.hpp"
#include "update/install/io_message.hpp"

namespace vantil::update {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Six characters drawn uniformly: bytes at or above 248 (4 * 62) are drawn again.
Result<std::string> random_suffix() {
    std::string out;
    std::array<unsigned char, 16> pool{};
    while (out.size() < 6) {
        if (auto filled = os::fill_random_bytes(pool); !filled) return std::unexpected(io_error(filled.error()));
        for (const unsigned char b : pool) {
            if (b < 248 && out.size() < 6) out += kAlphabet[b % kAlphabet.size()];
        }
    }
    return out;
}

}  // namespace

Result<std::filesystem::path> create_update_directory_in(const std::filesystem::path& parent, std::string_view app_name,
                                                         std::string_view version) {
    const std::string stem = std::string(app_name) + "-" + std::string(version) + "-updater-";
    for (std::size_t attempt = 0; attempt < kUpdateDirectoryAttempts; ++attempt) {
        auto suffix = random_suffix();
        if (!suffix) return std::unexpected(suffix.error());
        const std::filesystem::path candidate = parent / os::utf8_to_native(stem + *suffix);
        auto made = fs::create_directory(candidate);
        if (made) return candidate;
        if (!fs::is_already_exists(made.error())) return std::unexpected(io_error(made.error(), candidate));
    }
    return fail(ErrorKind::Io, at_path("too many temporary files exist", parent));
}

Result<std::filesystem::path> create_update_directory(std::string_view app_name, std::string_view version) {
    auto temp = os::user_temp_dir();
    if (!temp) return std::unexpected(io_error(temp.error()));
    return create_update_directory_in(*temp, app_name, version);
}

}  // namespace vantil::update
