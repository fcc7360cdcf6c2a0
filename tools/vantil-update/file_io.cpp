/*
 * Wraps file access so that failures come back as readable text instead of exceptions or error
 * codes. Reading and mapping go through the os classes and report their error_code, while writing
 * uses C streams and reports errno.
 */
#include "file_io.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "arguments.hpp"
#include "os/regular_file.hpp"

namespace vantil::tool {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads errno, so it must be called right after the failing call, before another one can change
// it.
std::string describe(const std::string& path) {
    return std::string(std::strerror(errno)) + ": " + path;
}

std::string cannot_read(const std::string& path, const std::error_code& error) {
    return "cannot read " + path + ": " + error.message();
}

}  // namespace

// Only regular files are read: a FIFO, a device or a folder given by mistake is refused at once.
std::expected<std::vector<unsigned char>, std::string> read_whole_file(const std::string& path) {
    auto file = os::RegularFile::open(argument_path(path));
    if (!file) return std::unexpected(cannot_read(path, file.error()));
    auto bytes = file->read_all();
    if (!bytes) return std::unexpected(cannot_read(path, bytes.error()));
    return std::move(*bytes);
}

std::expected<os::MappedFile, std::string> map_whole_file(const std::string& path) {
    auto mapped = os::MappedFile::open(argument_path(path));
    if (!mapped) return std::unexpected(cannot_read(path, mapped.error()));
    return std::move(*mapped);
}

std::expected<void, std::string> write_whole_file(const std::string& path, std::span<const unsigned char> bytes) {
    File f(open_argument_file(path, "wb"));
    if (!f) return std::unexpected("cannot create " + describe(path));
    // The message is built before the File closes the stream on return, so errno still belongs to
    // the write.
    if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
        return std::unexpected("cannot write " + describe(path));
    // Buffered bytes may reach the disk only on closing, so a full disk can show up here.
    // Releasing first lets the result be checked and prevents a second close by the deleter.
    if (std::fclose(f.release()) != 0) return std::unexpected("cannot write " + describe(path));
    return {};
}

}  // namespace vantil::tool
