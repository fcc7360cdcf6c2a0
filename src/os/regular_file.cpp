/*
 * Gives FileError values readable texts through an error category, and holds the ownership rules
 * of RegularFile that both platforms share. One object owns a handle at a time; assignment and
 * destruction give it up through close().
 */
#include "os/regular_file.hpp"

#include <string>

namespace vantil::os {
namespace {

class FileErrorCategory : public std::error_category {
  public:
    [[nodiscard]] const char* name() const noexcept override { return "file"; }
    [[nodiscard]] std::string message(int value) const override {
        switch (static_cast<FileError>(value)) {
            case FileError::Folder:
                return "it is a folder, not a file";
            case FileError::NotRegular:
                return "it is not a regular file (a device, pipe or socket)";
            case FileError::DeviceName:
                return "it names a device, not a file";
            case FileError::InUse:
                return "it is in use by another program";
        }
        return "unknown file error";
    }
};

}  // namespace

const std::error_category& file_error_category() {
    // Error categories are compared by address, so every code must refer to this single instance.
    static const FileErrorCategory category;
    return category;
}

std::error_code make_error_code(FileError error) {
    return {static_cast<int>(error), file_error_category()};
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    // Without this test, self-assignment would close the very handle the object goes on using.
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, kNone);
        size_ = other.size_;
    }
    return *this;
}

RegularFile::~RegularFile() {
    close();
}

}  // namespace vantil::os
