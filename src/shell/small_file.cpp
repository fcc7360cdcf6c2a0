/*
 * Reads a whole file up to a size limit, and replaces a file by writing a sibling and renaming it,
 * so that a failed write leaves the old content in place.
 */
#include "shell/small_file.hpp"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace vantil::shell {

std::optional<std::string> read_small_file(const std::filesystem::path& file, std::size_t limit) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // Read no further than the limit, whatever size the file claims.
    std::string text(limit + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    // The buffer has one byte more than the limit: a file of exactly the limit passes, and one
    // extra byte reveals a larger one.
    if (text.size() > limit) {
        std::fprintf(stderr, "vantil-studio: %s is larger than %zu bytes and was not read\n", file.string().c_str(),
                     limit);
        return std::nullopt;
    }
    return text;
}

bool write_file_atomically(const std::filesystem::path& file, std::string_view text) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    auto temporary = file;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    // The inner block has closed the stream, and the sibling shares the target's folder, so the
    // rename need not cross file systems.
    std::filesystem::rename(temporary, file, ec);
    if (ec) std::filesystem::remove(temporary, ec);
    return !ec;
}

}  // namespace vantil::shell
