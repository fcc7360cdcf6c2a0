// Public vectors run through the Ed25519 check the package verification itself uses.
#include "update/signature/ed25519.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <vector>

#include "support/test_vectors.hpp"

using vantil::update::ed25519_verify;

namespace {

using vantil::test::load_vectors;
using vantil::test::unhex;

// Only a 64-byte signature and a 32-byte key reach the check; the record parsers guarantee
// both sizes, so other sizes count as refused here.
bool verify_hex(std::string_view signature_hex, std::string_view message_hex, std::string_view key_hex) {
    const auto signature = unhex(signature_hex);
    const auto message = unhex(message_hex);
    const auto key = unhex(key_hex);
    if (signature.size() != 64 || key.size() != 32) return false;
    return ed25519_verify(std::span<const unsigned char, 64>(signature.data(), 64), message,
                          std::span<const unsigned char, 32>(key.data(), 32));
}

}  // namespace

TEST(Ed25519Vectors, Rfc8032SignaturesVerifyAndAlteredOnesDoNot) {
    const auto doc = load_vectors("rfc8032/rfc8032_ed25519.json");
    ASSERT_FALSE(doc["tests"].empty());
    for (const auto& t : doc["tests"]) {
        const std::string name = t["name"];
        const std::string signature = t["signature"];
        const std::string message = t["message"];
        const std::string key = t["public_key"];
        EXPECT_EQ(verify_hex(signature, message, key), t["expected"] == "valid") << name;

        std::string altered = signature;
        altered[0] = altered[0] == '0' ? '1' : '0';
        EXPECT_FALSE(verify_hex(altered, message, key)) << name << " with R altered";
        EXPECT_FALSE(verify_hex(signature, message + "00", key)) << name << " with a longer message";
    }
}

TEST(Ed25519Vectors, WycheproofResultsMatch) {
    const auto doc = load_vectors("wycheproof/ed25519_test.json");
    for (const auto& group : doc["testGroups"]) {
        const std::string key = group["publicKey"]["pk"];
        for (const auto& t : group["tests"]) {
            const std::string expected = t["result"];
            ASSERT_TRUE(expected == "valid" || expected == "invalid") << t["tcId"];
            EXPECT_EQ(verify_hex(t["sig"].get<std::string>(), t["msg"].get<std::string>(), key), expected == "valid")
                << "tcId " << t["tcId"] << ": " << t["comment"];
        }
    }
}

// The cases probe small-order and non-canonical points, S out of range and the cofactored
// equation. Plain RFC 8032 verification would accept several of them; the check we use
// refuses small-order keys and R values and non-canonical keys, and verifies without the
// cofactor. These are the results of that check, written down so that a change shows.
TEST(Ed25519Vectors, EdgeCasesAreDecidedAsWrittenDown) {
    const bool accepted[12] = {
        false,  // 0: S = 0, small-order A and R
        false,  // 1: small-order A
        false,  // 2: small-order R
        true,   // 3: mixed-order A and R, passes either equation
        false,  // 4: passes only the cofactored equation
        false,  // 5: passes only the cofactored equation (pre-reduced)
        false,  // 6: S > L
        false,  // 7: S >> L
        false,  // 8: non-canonical R, reduced for the hash
        false,  // 9: non-canonical R, not reduced for the hash
        false,  // 10: non-canonical A, reduced for the hash
        false,  // 11: non-canonical A, not reduced for the hash
    };
    const auto cases = load_vectors("ed25519-speccheck/cases.json");
    ASSERT_EQ(cases.size(), std::size(accepted));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(verify_hex(c["signature"].get<std::string>(), c["message"].get<std::string>(),
                             c["pub_key"].get<std::string>()),
                  accepted[i])
            << "case " << i;
    }
}
