#include "file_io.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "arguments.hpp"

namespace vantil::tool {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string describe(const std::string& path) {
    return std::string(std::strerror(errno)) + ": " + path;
}

}  // namespace

std::expected<std::vector<unsigned char>, std::string> read_whole_file(const std::string& path) {
    File f(open_argument_file(path, "rb"));
    if (!f) return std::unexpected("cannot open " + describe(path));
    std::vector<unsigned char> bytes;
    std::error_code ec;
    if (const auto size = std::filesystem::file_size(argument_path(path), ec); !ec) bytes.reserve(size);
    unsigned char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    if (std::ferror(f.get())) return std::unexpected("cannot read " + describe(path));
    return bytes;
}

std::expected<os::MappedFile, std::string> map_whole_file(const std::string& path) {
    auto mapped = os::MappedFile::open(argument_path(path));
    if (!mapped) return std::unexpected("cannot read " + mapped.error().message() + ": " + path);
    return std::move(*mapped);
}

std::expected<void, std::string> write_whole_file(const std::string& path, std::span<const unsigned char> bytes) {
    File f(open_argument_file(path, "wb"));
    if (!f) return std::unexpected("cannot create " + describe(path));
    if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
        return std::unexpected("cannot write " + describe(path));
    if (std::fclose(f.release()) != 0) return std::unexpected("cannot write " + describe(path));
    return {};
}

}  // namespace vantil::tool
