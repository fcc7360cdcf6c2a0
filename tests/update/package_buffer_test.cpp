// The download buffer grows in place while a digest thread follows it and its memory is made
// ready ahead of the writer.
#include "update/package_buffer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "os/reserved_memory.hpp"
#include "update/package_digest.hpp"
#include "update/package_memory.hpp"
#include "update/signature/blake2b.hpp"

namespace vantil::update {
namespace {

std::vector<unsigned char> pattern(std::size_t size) {
    std::vector<unsigned char> bytes(size);
    // i * 31 alone repeats every 256 bytes, so a block copied to a wrong page would look right.
    // The second term shifts the sequence every 4093 bytes, which makes bytes 4096 apart differ.
    // At index 4093 the value is 126883 + 1, and its low byte is 164.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 31 + i / 4093);
    return bytes;
}

TEST(ReservedMemory, CommitsOnlyWithinTheReservationAndKeepsWrittenBytes) {
    auto memory = os::ReservedMemory::reserve(std::size_t{64} << 20);
    ASSERT_TRUE(memory) << memory.error().message();
    // At least the size asked for, since the reservation may be rounded up. For that reason the
    // last two checks use capacity() and not 64 MiB.
    EXPECT_GE(memory->capacity(), std::size_t{64} << 20);
    EXPECT_EQ(memory->committed(), 0u);

    ASSERT_TRUE(memory->commit(10));
    EXPECT_GE(memory->committed(), 10u);
    memory->data()[0] = 0x5A;
    ASSERT_TRUE(memory->commit(std::size_t{33} << 20));
    memory->data()[(std::size_t{33} << 20) - 1] = 0xA5;
    // The second commit must extend the memory in place: the byte written after the first commit
    // is still at the start.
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
    // One round adds up to 3751947 bytes. The sixth round reaches the end inside its 3 MiB chunk,
    // which is cut to the 2732026 bytes that remain.
    const std::size_t chunks[] = {1, 16384, 524288, 7, 3 << 20, 65536 + 3};
    std::size_t at = 0;
    for (std::size_t i = 0; at < expected.size(); ++i) {
        const std::size_t length = std::min(chunks[i % std::size(chunks)], expected.size() - at);
        ASSERT_TRUE(buffer->append(std::span(expected).subspan(at, length)));
        at += length;
    }
    // finish() comes before the move below, so the digest is done with the buffer by the time its
    // contents change hands.
    EXPECT_EQ(digest.finish(), blake2b_512(expected));

    const PackageBuffer moved(std::move(*buffer));
    // Fatal because the comparison below takes no end for the second range and would read past it
    // if the buffer were longer.
    ASSERT_EQ(moved.size(), expected.size());
    EXPECT_TRUE(std::equal(moved.bytes().begin(), moved.bytes().end(), expected.begin()));
}

constexpr std::size_t kMiB = std::size_t{1} << 20;

// The helper thread's progress depends on timing, so the rows give bounds and not exact amounts:
// at least what was written, at most the announced length or the window, in 2 MiB steps. For 5 MiB
// announced that is 6 MiB.
TEST(PackageMemory, MakesMemoryReadyAheadButNotPastTheAnnouncedLengthOrTheWindow) {
    struct Case {
        const char* name;
        std::optional<std::uint64_t> announced;
        std::size_t written;
        std::size_t most_ready;  // the bound on memory taken, whatever the thread's timing
    };
    // One MiB written and the window ahead of it, in whole steps of 2 MiB.
    const std::size_t window = (kMiB + PackageMemory::kAhead + 2 * kMiB - 1) / (2 * kMiB) * (2 * kMiB);
    const Case cases[] = {
        {"nothing asked for", std::nullopt, 0, 0},
        {"an empty body announced", 0, 0, 0},
        {"the announced length", 5 * kMiB, 5 * kMiB, 6 * kMiB},
        {"a body longer than announced", 5 * kMiB, 9 * kMiB, 10 * kMiB},
        {"a long body announced, little sent", 100 * kMiB, kMiB, window},
        {"no length announced", std::nullopt, kMiB, window},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reserved = os::ReservedMemory::reserve(128 * kMiB);
        ASSERT_TRUE(reserved) << reserved.error().message();
        const auto memory = PackageMemory::start(std::move(*reserved));
        if (c.announced) memory->expect(*c.announced);
        const auto bytes = pattern(c.written);
        for (std::size_t at = 0; at < c.written; at += 300000) {
            const std::size_t end = std::min(c.written, at + 300000);
            // Takes the total length needed so far, not the size of this piece, and must succeed
            // before the copy touches the memory.
            ASSERT_TRUE(memory->ready_for(end));
            std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(end),
                      memory->data() + at);
        }
        // Stopped first, so that the amount ready no longer changes between the two checks.
        memory->stop();
        EXPECT_GE(memory->ready(), c.written);
        EXPECT_LE(memory->ready(), c.most_ready);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), memory->data()));
    }
}

TEST(PackageMemory, TheAnnouncedLengthIsMadeReadyBeforeTheFirstWrite) {
    auto reserved = os::ReservedMemory::reserve(64 * kMiB);
    ASSERT_TRUE(reserved);
    const auto memory = PackageMemory::start(std::move(*reserved));
    memory->expect(8 * kMiB);
    // The wait is bounded, so a thread that never gets there fails the equality check below and
    // does not hang the test run.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (memory->ready() < 8 * kMiB && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(memory->ready(), 8 * kMiB);
    // Writing the whole reservation works; one byte more is refused.
    EXPECT_FALSE(memory->ready_for(memory->capacity() + 1));
    ASSERT_TRUE(memory->ready_for(memory->capacity()));
    memory->data()[memory->capacity() - 1] = 0x5A;
    EXPECT_EQ(memory->ready(), memory->capacity());
}

TEST(PackageBuffer, AnnouncedLengthsOfEveryKindKeepEveryByte) {
    // The length the server announces is a hint only: shorter and longer bodies arrive whole.
    const auto expected = pattern(7 * kMiB + 5);
    for (const std::uint64_t announced : {std::uint64_t{0}, std::uint64_t{kMiB}, std::uint64_t{expected.size()},
                                          std::uint64_t{expected.size() + 1}, std::uint64_t{4} << 30}) {
        SCOPED_TRACE(announced);
        auto buffer = PackageBuffer::create();
        ASSERT_TRUE(buffer) << buffer.error();
        PackageDigest digest(*buffer);
        buffer->expect(announced);
        // 16384 goes 448 times into 7 MiB, so the last append carries just the 5 extra bytes.
        for (std::size_t at = 0; at < expected.size(); at += 16384)
            ASSERT_TRUE(
                buffer->append(std::span(expected).subspan(at, std::min<std::size_t>(16384, expected.size() - at))));
        EXPECT_EQ(digest.finish(), blake2b_512(expected));
        EXPECT_TRUE(std::equal(buffer->bytes().begin(), buffer->bytes().end(), expected.begin(), expected.end()));
    }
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
        // The inner scope destroys the digest while the buffer is still alive; the thread behind
        // it must end even though no more bytes will come.
        PackageDigest digest(*partial);
        ASSERT_TRUE(partial->append(pattern(1000)));
    }
    EXPECT_EQ(partial->size(), 1000u);
}

}  // namespace
}  // namespace vantil::update
