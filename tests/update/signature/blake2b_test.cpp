// Known answers run through the BLAKE2b-512 function the package verification itself uses.
#include "update/signature/blake2b.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "support/test_vectors.hpp"

using vantil::update::blake2b_512;

namespace {

using vantil::test::load_vectors;
using vantil::test::unhex;

}  // namespace

TEST(Blake2bVectors, UnkeyedKnownAnswersMatch) {
    const auto doc = load_vectors("blake2/blake2b-512-unkeyed-kat.json");
    ASSERT_FALSE(doc["tests"].empty());
    for (const auto& t : doc["tests"]) {
        const std::string in = t["in"];
        const auto digest = blake2b_512(unhex(in));
        EXPECT_EQ(std::vector<unsigned char>(digest.begin(), digest.end()), unhex(t["out"].get<std::string>()))
            << "input of " << in.size() / 2 << " bytes";
    }
}

// The streaming pass must give the one-shot digest also where its pieces and the 128-byte
// blocks do not line up.
TEST(Blake2bVectors, StreamingMatchesOneShotAcrossPieceBoundaries) {
    for (const std::size_t size : {std::size_t{1} << 20, (std::size_t{1} << 20) + 1, (std::size_t{2} << 20) + 129}) {
        std::vector<unsigned char> data(size);
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<unsigned char>(i * 31 + (i >> 9));
        std::array<unsigned char, 64> expected{};
        ASSERT_EQ(crypto_generichash(expected.data(), expected.size(), data.data(), data.size(), nullptr, 0), 0);
        EXPECT_EQ(blake2b_512(data), expected) << size;
    }
}
