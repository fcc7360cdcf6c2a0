// Links that already stand in the destination when an entry is extracted: they are followed
// the way the system would follow them, and a write that would end outside is refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/scoped_temp_root.hpp"
#include "support/test_paths.hpp"
#include "update/install/install_fs.hpp"
#include "update/install/zip_extractor.hpp"

namespace {

using namespace vantil::update;
namespace fs = std::filesystem;
namespace ifs = vantil::update::fs;

// Each row plants links in a fresh destination, extracts one archive whose entry goes through
// "link", and checks both where the file landed and that nothing outside moved. In the dot-link
// row "here" resolves to the destination itself, so the ".." after it climbs above. Cancelling
// "here/.." as text would wrongly give a path inside.
TEST(ZipExistingLinks, LinksOnDiskAreFollowedAndChecked) {
    const auto archive = vantil::test::read_file(vantil::test::fixture("installers/zip/through-link.zip"));
    // Only the start of the refusal. The rows append the rule that was broken, and the whole
    // message is compared, so a refusal for another reason fails the test.
    const std::string escapes = "invalid Zip archive: Path escapes the destination directory - ";
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // name in the destination, target
        std::string message;                                     // empty: extracted into `lands_in`
        std::string lands_in = {};
    } cases[] = {
        {"inside", {{"link", "real"}}, "", "real/x.txt"},
        {"chain inside", {{"link", "hop"}, {"hop", "real"}}, "", "real/x.txt"},
        {"dot dot to the top", {{"link", "sub/.."}}, "", "x.txt"},
        {"parent of the destination", {{"link", ".."}}, escapes + "component is '..'"},
        {"out through a dot link", {{"here", "."}, {"link", "here/../sentinel"}}, escapes + "component is '..'"},
        {"absolute", {{"link", "/tmp"}}, escapes + "component is not a plain name"},
        {"drive", {{"link", "C:/x"}}, escapes + "component is not a plain name"},
        {"dot dot after a missing part",
         {{"link", "nothere/../real"}},
         "invalid Zip archive: Path may escape the destination directory through a future symlink - '..' after a "
         "missing component"},
        {"reserved name in a target",
         {{"link", "aux"}},
         "invalid Zip archive: Path component is invalid or reserved on Windows: aux"},
        {"loop", {{"link", "link"}}, "invalid Zip archive: Extraction followed a symlink too deep"},
    };
    for (const auto& c : cases) {
        vantil::test::ScopedTempRoot temp;
        const fs::path dest = temp.temp() / "dest";
        fs::create_directories(dest / "real");
        fs::create_directories(dest / "sub");
        bool links_made = true;
        // Links are made in list order, so in the chain row "link" points at "hop" before "hop"
        // exists. Creating a link to a target that is still missing has to work for that row.
        for (const auto& [name, target] : c.links)
            links_made &= ifs::create_link(target, dest / name, false).has_value();
        // A successful call is not taken as proof; the first entry must also read back as a link.
        // The skip leaves the whole test, so later rows do not run either.
        if (!links_made || ifs::entry_type(dest / c.links.front().first) != ifs::EntryType::Link) {
            GTEST_SKIP() << "this system does not let the program create symbolic links";
        }
        // Taken after the links are in place, so the comparison below sees only what extraction
        // changed, on success and on refusal alike.
        const auto before = temp.snapshot_outside(dest);
        const auto result = extract_zip(archive, dest);
        EXPECT_EQ(temp.snapshot_outside(dest), before) << c.what;
        if (c.message.empty()) {
            ASSERT_TRUE(result.has_value()) << c.what << ": " << result.error().message;
            EXPECT_EQ(vantil::test::read_text(dest / c.lands_in), "through") << c.what;
        } else {
            ASSERT_FALSE(result.has_value()) << c.what;
            EXPECT_EQ(result.error().kind, ErrorKind::Archive) << c.what;
            EXPECT_EQ(result.error().message, c.message) << c.what;
        }
    }
}

TEST(ZipExistingLinks, MoreThanFortyLinksAreTooDeep) {
    const auto archive = vantil::test::read_file(vantil::test::fixture("installers/zip/through-link.zip"));
    // Both sides of the limit: 40 links must still resolve and 41 must not.
    for (const int hops : {40, 41}) {
        vantil::test::ScopedTempRoot temp;
        const fs::path dest = temp.temp() / "dest";
        fs::create_directories(dest / "real");
        // link -> l1 -> l2 -> ... -> real: `hops` links in all.
        bool made = ifs::create_link(hops > 1 ? "l1" : "real", dest / "link", false).has_value();
        // With 40 hops the loop makes l1 to l39, and l39 points at "real". Together with "link"
        // that is 40 links. With 41 hops l40 is the last one.
        for (int i = 1; i < hops; ++i) {
            const std::string next = i + 1 < hops ? "l" + std::to_string(i + 1) : "real";
            made &= ifs::create_link(next, dest / ("l" + std::to_string(i)), false).has_value();
        }
        if (!made || ifs::entry_type(dest / "link") != ifs::EntryType::Link) {
            GTEST_SKIP() << "this system does not let the program create symbolic links";
        }
        const auto result = extract_zip(archive, dest);
        if (hops == 40) {
            EXPECT_TRUE(result.has_value()) << result.error().message;
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().message, "invalid Zip archive: Extraction followed a symlink too deep");
        }
    }
}

}  // namespace
