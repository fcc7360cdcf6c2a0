#include "update/package_digest.hpp"

#include <algorithm>

namespace vantil::update {
namespace {

// Hashing in slices of a few MiB reads bytes while they are still in the cache that the
// writer's copy left them in.
constexpr std::size_t kSlice = std::size_t{4} << 20;

}  // namespace

PackageDigest::PackageDigest(PackageBuffer& buffer) : buffer_(buffer), thread_([this] { follow(); }) {}

PackageDigest::~PackageDigest() {
    if (thread_.joinable()) {
        buffer_.close();
        thread_.join();
    }
}

Blake2b512Digest PackageDigest::finish() {
    buffer_.close();
    thread_.join();
    return hash_.finish();
}

void PackageDigest::follow() {
    std::size_t hashed = 0;
    for (;;) {
        const auto published = buffer_.wait_beyond(hashed);
        while (hashed < published.size) {
            const std::size_t length = std::min(kSlice, published.size - hashed);
            hash_.update(buffer_.bytes().subspan(hashed, length));
            hashed += length;
        }
        if (published.closed) return;
    }
}

}  // namespace vantil::update
