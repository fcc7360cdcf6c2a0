#pragma once
// The BLAKE2b-512 digest of a package computed on a thread of its own while the package is still
// arriving, so that the pre-hashed signature check does not read the whole package again after
// the download: the hashing overlaps the network instead of following it.

#include <thread>

#include "update/package_buffer.hpp"
#include "update/signature/blake2b.hpp"

namespace vantil::update {

class PackageDigest {
  public:
    // Follows `buffer` from its first byte; the buffer must outlive this object.
    explicit PackageDigest(PackageBuffer& buffer);
    PackageDigest(const PackageDigest&) = delete;
    PackageDigest& operator=(const PackageDigest&) = delete;
    // Closes the buffer and waits for the thread (a download that ended early).
    ~PackageDigest();

    // Closes the buffer, hashes what is left and returns the digest of every appended byte.
    [[nodiscard]] Blake2b512Digest finish();

  private:
    void follow();

    PackageBuffer& buffer_;
    Blake2b512 hash_;
    std::thread thread_;
};

}  // namespace vantil::update
