/*
 * Feeds classify_package a table of short byte strings and checks the package form it returns, or
 * the error kind and exact message when it refuses. An accepted form and a refusal are told apart
 * by one optional in the row, so both kinds of input share a single loop. The rows sit at the
 * edges of the signatures: whole, cut short, followed by other data, or with a byte changed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "update/install/package_preparation.hpp"

namespace {

using vantil::update::classify_package;
using vantil::update::ErrorKind;
using vantil::update::PackageForm;

struct Case {
    // Printed when a check fails, since the loop gives no other hint of which row it was.
    const char* what;
    std::vector<unsigned char> bytes;
    std::optional<PackageForm> form;  // nullopt: InvalidPackageFormat
};

TEST(Classification, LooksOnlyAtTheNamedLeadingBytesInOrder) {
    const std::vector<unsigned char> cfb = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // Takes the head by value, so cfb itself stays at 8 bytes for its own row; the document row
    // becomes 8 + 512 = 520 bytes.
    auto with = [](std::vector<unsigned char> head, std::vector<unsigned char> tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const Case cases[] = {
        {"local header", {0x50, 0x4B, 0x03, 0x04}, PackageForm::Zip},
        {"local header and garbage", {0x50, 0x4B, 0x03, 0x04, 0xFF, 0x00}, PackageForm::Zip},
        {"empty archive", {0x50, 0x4B, 0x05, 0x06}, PackageForm::Zip},
        {"spanned", {0x50, 0x4B, 0x07, 0x08}, PackageForm::Zip},
        {"spanning marker", {0x50, 0x4B, 0x30, 0x30, 0x50, 0x4B, 0x03, 0x04}, PackageForm::Zip},
        {"spanning marker cut short", {0x50, 0x4B, 0x30, 0x30, 0x50, 0x4B, 0x03}, std::nullopt},
        {"central header first", {0x50, 0x4B, 0x01, 0x02, 0x4D, 0x5A}, std::nullopt},
        {"P then A", {0x50, 0x41, 0x03, 0x04}, std::nullopt},
        // P and at least four bytes is decided by the ZIP test alone, even when an executable follows.
        {"P K then MZ", {0x50, 0x4B, 0x4D, 0x5A}, std::nullopt},
        // Fewer than four bytes starting with P are not refused as ZIP; they fall through to the end.
        {"P K alone", {0x50, 0x4B}, std::nullopt},
        {"MZ alone", {0x4D, 0x5A}, PackageForm::Executable},
        {"MZ with more", {0x4D, 0x5A, 0x90, 0x00}, PackageForm::Executable},
        {"M then z", {0x4D, 0x7A}, std::nullopt},
        {"M alone", {0x4D}, std::nullopt},
        {"compound file", cfb, PackageForm::InstallerDatabase},
        {"compound file, a document", with(cfb, std::vector<unsigned char>(512, 0x11)), PackageForm::InstallerDatabase},
        {"compound file signature short by one", {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A}, std::nullopt},
        {"empty", {}, std::nullopt},
        {"one byte", {0x00}, std::nullopt},
        {"text", {'h', 'e', 'l', 'l', 'o'}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto form = classify_package(c.bytes);
        if (c.form) {
            // ASSERT rather than EXPECT, because the next line dereferences the result. It also
            // ends the whole test, so the rows after a failing one are not tried.
            ASSERT_TRUE(form.has_value()) << c.what;
            EXPECT_EQ(*form, *c.form) << c.what;
        } else {
            ASSERT_FALSE(form.has_value()) << c.what;
            EXPECT_EQ(form.error().kind, ErrorKind::InvalidPackageFormat) << c.what;
            // The text is compared whole, so rewording the message in the classifier fails every
            // refusal row.
            EXPECT_EQ(form.error().message, "invalid updater binary format") << c.what;
        }
    }
}

}  // namespace
