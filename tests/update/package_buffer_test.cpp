// The download buffer grows in place while a digest thread follows it.
#include "update/package_buffer.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "os/reserved_memory.hpp"
#include "update/package_digest.hpp"
#include "update/signature/blake2b.hpp"

namespace vantil::update {
namespace {

std::vector<unsigned char> pattern(std::size_t size) {
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 31 + i / 4093);
    return bytes;
}

TEST(ReservedMemory, CommitsOnlyWithinTheReservationAndKeepsWrittenBytes) {
    auto memory = os::ReservedMemory::reserve(std::size_t{64} << 20);
    ASSERT_TRUE(memory) << memory.error().message();
    EXPECT_GE(memory->capacity(), std::size_t{64} << 20);
    EXPECT_EQ(memory->committed(), 0u);

    ASSERT_TRUE(memory->commit(10));
    EXPECT_GE(memory->committed(), 10u);
    memory->data()[0] = 0x5A;
    ASSERT_TRUE(memory->commit(std::size_t{33} << 20));
    memory->data()[(std::size_t{33} << 20) - 1] = 0xA5;
    EXPECT_EQ(memory->data()[0], 0x5A);
    ASSERT_TRUE(memory->commit(1));  // never shrinks
    EXPECT_GE(memory->committed(), std::size_t{33} << 20);

    EXPECT_FALSE(memory->commit(memory->capacity() + 1));
    EXPECT_TRUE(memory->commit(memory->capacity()));
}

TEST(PackageBuffer, DigestThreadFollowsAppendsOfAnySize) {
    // Odd chunk sizes across several commit steps, and a reader that starts before the first byte.
    const auto expected = pattern((std::size_t{21} << 20) + 12345);
    auto buffer = PackageBuffer::create();
    ASSERT_TRUE(buffer) << buffer.error();
    PackageDigest digest(*buffer);
    const std::size_t chunks[] = {1, 16384, 524288, 7, 3 << 20, 65536 + 3};
    std::size_t at = 0;
    for (std::size_t i = 0; at < expected.size(); ++i) {
        const std::size_t length = std::min(chunks[i % std::size(chunks)], expected.size() - at);
        ASSERT_TRUE(buffer->append(std::span(expected).subspan(at, length)));
        at += length;
    }
    EXPECT_EQ(digest.finish(), blake2b_512(expected));

    const PackageBuffer moved(std::move(*buffer));
    ASSERT_EQ(moved.size(), expected.size());
    EXPECT_TRUE(std::equal(moved.bytes().begin(), moved.bytes().end(), expected.begin()));
}

TEST(PackageBuffer, EmptyAndAbandonedDownloads) {
    auto empty = PackageBuffer::create();
    ASSERT_TRUE(empty);
    EXPECT_EQ(PackageDigest(*empty).finish(), blake2b_512({}));
    EXPECT_TRUE(empty->bytes().empty());

    // A download that fails half-way drops its digest without finishing it: no hang, no leak.
    auto partial = PackageBuffer::create();
    ASSERT_TRUE(partial);
    {
        PackageDigest digest(*partial);
        ASSERT_TRUE(partial->append(pattern(1000)));
    }
    EXPECT_EQ(partial->size(), 1000u);
}

}  // namespace
}  // namespace vantil::update
