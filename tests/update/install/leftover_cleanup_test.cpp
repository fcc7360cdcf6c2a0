// The removal of leftover update directories, on a real file system: what counts as one of this
// application's, and that only old, unused, real directories of it go, links never followed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "os/native_text.hpp"
#include "support/file_age.hpp"
#include "support/scratch_dir.hpp"
#include "update/install/install_fs.hpp"
#include "update/install/leftover_cleanup.hpp"

namespace {

using namespace vantil::update;
namespace fs = std::filesystem;
namespace ifs = vantil::update::fs;

constexpr std::string_view kApp = "Vantil Studio";

// The names in the tables are UTF-8, while a path needs the platform's own encoding.
fs::path native(const fs::path& parent, std::string_view name) {
    return parent / vantil::os::utf8_to_native(name);
}

// Makes missing parent folders first, since opening an ofstream creates only the file itself.
void write(const fs::path& path, std::string_view text = "bytes") {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Dates the folder an hour back, as an update of an earlier start left it.
void make_old(const fs::path& path) {
    // A failed ASSERT leaves only this helper; the calling test goes on with the failure recorded.
    ASSERT_TRUE(vantil::test::set_age(path, std::chrono::hours(1))) << path;
}

// Builds a folder with one file at the top and one two levels down, so that removal has to be
// recursive and a half-emptied folder can be told from a whole one.
fs::path leftover(const fs::path& parent, std::string_view name) {
    const fs::path dir = native(parent, name);
    write(dir / "Vantil Studio-2.7.0-installer.exe", "MZ installer");
    write(dir / "nested" / "deeper" / "entry.txt");
    return dir;
}

// A name matches when it is the application's name, a hyphen, a version, "-updater-" and exactly
// six letters or digits. The version may hold hyphens itself, as in 2.7.0-rc.1+build.5, so cutting
// the name at its hyphens would not do.
TEST(LeftoverCleanup, NamesOfThisApplicationsUpdateDirectories) {
    const struct {
        std::string_view name;
        bool ours;
    } cases[] = {
        {"Vantil Studio-2.7.0-updater-Ab3dE9", true},
        {"Vantil Studio-2.7.0-rc.1+build.5-updater-000000", true},
        {"Vantil Studio-10.0.0-updater-zzzzzz", true},
        {"Vantil Studio-2.7.0-updater-Ab3dE", false},    // five characters
        {"Vantil Studio-2.7.0-updater-Ab3dE9x", false},  // seven
        {"Vantil Studio-2.7.0-updater-Ab3d_9", false},
        {"Vantil Studio-2.7.0-updater-Ab3d.9", false},
        {"Vantil Studio-beta-updater-Ab3dE9", false},  // not a version
        {"Vantil Studio--updater-Ab3dE9", false},
        {"Vantil Studio-2.7.0-installer.exe", false},
        {"Vantil Studio-2.7.0-setup-Ab3dE9", false},
        {"vantil studio-2.7.0-updater-Ab3dE9", false},  // another letter case is another name
        {"Vantil Studio Beta-2.7.0-updater-Ab3dE9", false},
        {"Other App-2.7.0-updater-Ab3dE9", false},
        {"Vantil Studio-2.7.0-updater-", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_update_directory_name(c.name, kApp), c.ours) << c.name;
    // An empty application name matches nothing, not even a well-formed directory name.
    EXPECT_FALSE(is_update_directory_name("Vantil Studio-2.7.0-updater-Ab3dE9", ""));
}

// Each entry that must stay fails one condition: it is in use, too new, named for another program,
// named in another pattern, or not a directory.
TEST(LeftoverCleanup, RemovesOldUnusedFoldersOfThisApplicationOnly) {
    const vantil::test::ScratchDir temp("leftovers");
    const fs::path first = leftover(temp.path(), "Vantil Studio-2.6.0-updater-AAAAAA");
    const fs::path second = leftover(temp.path(), "Vantil Studio-2.7.0-updater-BBBBBB");
    // A read-only file must not stop the removal; Windows refuses to delete one while that
    // attribute is set.
    fs::permissions(second / "Vantil Studio-2.7.0-installer.exe", fs::perms::owner_read, fs::perm_options::replace);
    const fs::path busy = leftover(temp.path(), "Vantil Studio-2.7.0-updater-CCCCCC");
    const fs::path fresh = leftover(temp.path(), "Vantil Studio-2.8.0-updater-DDDDDD");
    const fs::path other = leftover(temp.path(), "Other Program-2.7.0-updater-EEEEEE");
    const fs::path unlike = leftover(temp.path(), "Vantil Studio-2.7.0-setup-FFFFFF");
    const fs::path file = native(temp.path(), "Vantil Studio-2.7.0-updater-GGGGGG");
    write(file);
    // Dating comes last, because creating entries in a folder renews its modification time. The
    // fresh folder is left out and so keeps its current date.
    for (const auto& old : {first, second, busy, other, unlike, file}) make_old(old);

    {
        // A file held open: an installer that still runs from its folder.
        std::ifstream held(busy / "nested" / "deeper" / "entry.txt");
        ASSERT_TRUE(held.is_open());
        // Only the first and second folders meet all conditions, hence 2.
        EXPECT_EQ(remove_leftover_update_directories_in(temp.path(), kApp), 2);
        EXPECT_FALSE(fs::exists(first));
        EXPECT_FALSE(fs::exists(second));
        EXPECT_TRUE(fs::exists(busy / "Vantil Studio-2.7.0-installer.exe")) << "a folder in use is kept whole";
        EXPECT_TRUE(fs::exists(busy / "nested" / "deeper" / "entry.txt"));
    }
    for (const auto& kept : {fresh, other, unlike})
        EXPECT_TRUE(fs::exists(kept / "nested" / "deeper" / "entry.txt")) << kept;
    // This one is old and its name matches, but it is a plain file, so it stays.
    EXPECT_TRUE(fs::is_regular_file(file));

    // Once nothing holds it, the folder goes at the next start; the fresh one stays until it is old.
    EXPECT_EQ(remove_leftover_update_directories_in(temp.path(), kApp), 1);
    EXPECT_FALSE(fs::exists(busy));
    EXPECT_TRUE(fs::exists(fresh / "Vantil Studio-2.7.0-installer.exe"));
    // The calls above use the default age limit, which an hour-old folder passes and a new one
    // does not. With a limit of zero the fresh folder goes too.
    EXPECT_EQ(remove_leftover_update_directories_in(temp.path(), kApp, std::chrono::seconds(0)), 1);
    EXPECT_FALSE(fs::exists(fresh));
    // A parent folder that does not exist counts as nothing removed.
    EXPECT_EQ(remove_leftover_update_directories_in(temp.path() / "missing", kApp), 0);
}

// Two cases in one: a link whose own name matches the pattern, and links lying inside a real
// leftover folder.
TEST(LeftoverCleanup, NeverFollowsALink) {
    const vantil::test::ScratchDir temp("leftover-links");
    const fs::path outside = temp.path() / "outside";
    write(outside / "keep.txt", "keep");
    const fs::path dir = leftover(temp.path() / "tmp", "Vantil Studio-2.7.0-updater-HHHHHH");
    const fs::path planted = native(temp.path() / "tmp", "Vantil Studio-2.7.0-updater-LINK01");
    // In C++20 this returns char8_t text, so it is copied into a std::string. The generic form
    // uses forward slashes, which lets "/keep.txt" be appended below.
    const auto generic = outside.generic_u8string();
    const std::string target(generic.begin(), generic.end());
    // The last argument is true for a link to a folder and false for a link to a file.
    const bool made = ifs::create_link(target, planted, true).has_value() &&
                      ifs::create_link(target, dir / "into-outside", true).has_value() &&
                      ifs::create_link(target + "/keep.txt", dir / "nested" / "keep-link.txt", false).has_value();
    if (!made || ifs::entry_type(planted) != ifs::EntryType::Link)
        GTEST_SKIP() << "this system does not let the program create symbolic links";
    // Done after the links are made, since adding them renews the folder's date.
    make_old(dir);
    // The link's target is dated back as well, so that following the link would find an old
    // folder. Being a link is then what keeps it.
    make_old(outside);

    EXPECT_EQ(remove_leftover_update_directories_in(temp.path() / "tmp", kApp), 1);
    // symlink_status looks at the entry itself and does not follow a link.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir)));
    EXPECT_EQ(ifs::entry_type(planted), ifs::EntryType::Link) << "a link with a matching name is not removed";
    // Reading the content shows that the file was neither deleted nor emptied; if it were missing,
    // text would stay empty and the comparison would fail.
    std::ifstream kept(outside / "keep.txt");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "keep") << "nothing a link points to is removed";
}

}  // namespace
