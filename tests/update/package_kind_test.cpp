/*
 * Checks that package kinds map correctly from marker text, to and from names, and inside a built
 * program. Two tests call the lookups directly, the second asking for the kind compiled into the
 * test program itself. The last one locates the marker in the bytes of the built tool, writes
 * other three-letter codes into copies, runs each copy and looks for the kind in its error output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "support/scratch_dir.hpp"
#include "support/test_paths.hpp"
#include "support/tool_run.hpp"
#include "update/package_kind.hpp"

namespace vantil::update {
namespace {

std::string marker(std::string_view code) {
    return std::string(kPackageKindMarkerPrefix) + std::string(code);
}

TEST(PackageKind, CodeTable) {
    // A whole marker is the prefix plus three letters, 27 bytes by the sizes noted below. Case
    // counts, and one byte less or more gives no kind.
    const std::pair<std::string, std::optional<PackageKind>> cases[] = {
        {marker("DEB"), PackageKind::Deb},
        {marker("RPM"), PackageKind::Rpm},
        {marker("APP"), PackageKind::AppImage},
        {marker("MSI"), PackageKind::Msi},
        {marker("NSS"), PackageKind::Nsis},
        {marker("nss"), std::nullopt},
        {marker("XYZ"), std::nullopt},
        {marker("NS"), std::nullopt},    // 26 bytes
        {marker("NSSS"), std::nullopt},  // 28 bytes
        {"", std::nullopt},
    };
    for (const auto& [text, kind] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(package_kind_from_marker(text), kind);
    }
    EXPECT_EQ(package_kind_name(PackageKind::AppImage), "appimage");
    EXPECT_EQ(package_kind_name(PackageKind::Nsis), "nsis");
    EXPECT_EQ(package_kind_name(std::nullopt), "unknown");
    EXPECT_EQ(package_kind_from_name("msi"), PackageKind::Msi);
    EXPECT_EQ(package_kind_from_name("unknown"), std::nullopt);
}

TEST(PackageKind, ThisBuildCarriesTheDefaultCode) {
    EXPECT_EQ(current_package_kind(), PackageKind::Nsis);
}

// What a packaging step does: find the marker in the built file and overwrite its code.
TEST(PackageKind, PatchedExecutableReportsTheNewKind) {
    const auto original = test::read_file(test::tool());
    const std::string needle = marker("NSS");
    const auto at = std::search(original.begin(), original.end(), needle.begin(), needle.end());
    ASSERT_NE(at, original.end()) << "marker not found in " << test::tool();
    // The second search starts one byte after the first hit. Only the first marker gets patched
    // below, so a second one could leave the tool reading the old code.
    EXPECT_EQ(std::search(at + 1, original.end(), needle.begin(), needle.end()), original.end())
        << "the marker must occur once";

    const std::pair<const char*, const char*> patches[] = {{"MSI", "msi"}, {"DEB", "deb"}, {"ZZZ", "unknown"}};
    for (const auto& [code, name] : patches) {
        SCOPED_TRACE(code);
        auto patched = original;
        // The iterator belongs to the original bytes, so its distance from their start is applied
        // to the copy. Three bytes are replaced by three, which leaves the file size and all other
        // offsets unchanged.
        std::copy(code, code + 3, patched.begin() + (at - original.begin()) + kPackageKindMarkerPrefix.size());
        const test::ScratchDir scratch("feed-kind-" + std::string(code));
        const auto& dir = scratch.path();
        const auto copy = dir / test::tool().filename();
        {
            // The inner block closes the stream before the copy is run, so the data is flushed and
            // the file is no longer open for writing.
            std::ofstream out(copy, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(patched.data()), static_cast<std::streamsize>(patched.size()));
        }
        // A file created through ofstream gets no execute permission on POSIX systems, so the copy
        // could not be started without this.
        std::filesystem::permissions(copy, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
        // Port 1 refuses at once; the kind is told before any request, and the endpoint names it.
        const auto run = test::run_program(
            copy, {"check", "--endpoint", "https://127.0.0.1:1/{{bundle_type}}.json", "--current-version", "2.6.0"});
        EXPECT_EQ(run.exit_code, 1) << run.err;
        EXPECT_NE(run.err.find(std::string("package kind: ") + name), std::string::npos) << run.err;
        // The placeholder in the endpoint is filled with the same name: the MSI patch must give
        // msi.json, and the unlisted code ZZZ must give unknown.json.
        EXPECT_NE(run.err.find(std::string("https://127.0.0.1:1/") + name + ".json"), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace vantil::update
