/*
 * Builds Io errors from a system error code, adding the quoted path when the caller has one.
 */
#include "update/install/io_message.hpp"

#include "os/native_text.hpp"
#include "update/install/install_fs.hpp"

namespace vantil::update {

std::string quoted_path(const std::filesystem::path& path) {
    const std::string text = os::native_to_utf8(path.native());
    std::string out = "\"";
    for (const char c : text) {
        // The escape keeps a quote in the path from looking like the closing one. Going byte by
        // byte works because UTF-8 never uses these two values inside a longer sequence.
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

std::string at_path(std::string_view text, const std::filesystem::path& path) {
    return std::string(text) + " at path " + quoted_path(path);
}

UpdateError io_error(const std::error_code& error, const std::filesystem::path& path) {
    return UpdateError::of(ErrorKind::Io, at_path(fs::os_error_text(error), path));
}

UpdateError io_error(const std::error_code& error) {
    return UpdateError::of(ErrorKind::Io, fs::os_error_text(error));
}

}  // namespace vantil::update
