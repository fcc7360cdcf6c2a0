/*
 * Moves a mapping between objects and leaves the source empty, so that one object at a time
 * releases the view.
 */
#include "os/mapped_file.hpp"

#include <utility>

namespace vantil::os {

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      populate_(std::move(other.populate_)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        // Must come first: assigning over a joinable populate_ would terminate the program.
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        populate_ = std::move(other.populate_);
    }
    return *this;
}

MappedFile::~MappedFile() {
    release();
}

}  // namespace vantil::os
