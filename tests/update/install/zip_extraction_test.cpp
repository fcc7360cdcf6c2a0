// ZIP packages made by python3 zipfile and zip (tests/support/fixtures/installers), benign and
// hostile. Every case also checks that nothing outside the update directory changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "os/native_text.hpp"
#include "support/scoped_temp_root.hpp"
#include "support/test_paths.hpp"
#include "update/install/install_fs.hpp"
#include "update/install/package_preparation.hpp"
#include "update/install/zip_extractor.hpp"

namespace {

using namespace vantil::update;
namespace fs = std::filesystem;

constexpr const char* kInvalidPath = "invalid Zip archive: Invalid file path";
// The entry and the rule it breaks follow.
std::string invalid_path(const char* why) {
    // One operand has to be a std::string, because two plain character pointers cannot be added.
    return kInvalidPath + std::string(": ") + why;
}
constexpr const char* kDisagree = "invalid Zip archive: Two readings of the central directory disagree";
// The text ends in a colon and a space because the tests append the refused entry's name, for
// example "SETUP.EXE".
constexpr const char* kFolds =
    "invalid Zip archive: Entry would overwrite an earlier entry that Windows takes as the same name: ";
constexpr const char* kTargetEscapes = "invalid Zip archive: Symlink target escapes the destination directory";

// Whether this system lets an unprivileged process create symbolic links.
bool can_create_links() {
    // The probe runs once, on first use, and the answer is kept for the rest of the process. Its
    // temporary root lives only as long as the lambda.
    static const bool result = [] {
        vantil::test::ScopedTempRoot probe;
        const auto link = probe.temp() / "probe-link";
        // The second half matters where the call reports success but leaves something other than a
        // link behind. The entry type is read only if the creation succeeded.
        return vantil::update::fs::create_link("target", link, false).has_value() &&
               vantil::update::fs::entry_type(link) == vantil::update::fs::EntryType::Link;
    }();
    return result;
}

// What one preparation left behind. The directory is empty when the preparation failed, so a test
// must check the record before it builds paths from it.
struct Outcome {
    std::vector<unsigned char> package;
    Result<InstallerRecord> record;
    fs::path directory;  // the update directory made, if any
};

// A successful preparation keeps its update directory; a failed one removes it.
Outcome prepare_fixture(vantil::test::ScopedTempRoot& temp, const std::string& name) {
    // The caller owns the temporary root and passes it in, so the extracted files can still be
    // inspected after this helper returns.
    auto package = vantil::test::read_file(vantil::test::fixture("installers/zip/" + name));
    // No update directory exists yet, so nothing is excluded from this first snapshot. The second
    // one leaves out the new directory, and the two must then be equal.
    const auto before = temp.snapshot_outside({});
    auto record = prepare_package(package, "Vantil Studio", "2.7.0");
    const auto dirs = temp.update_directories();
    // A non-fatal check, since GoogleTest's fatal assertions cannot be used in a function that
    // returns a value. One directory is expected after success and none after failure.
    EXPECT_EQ(dirs.size(), record ? 1u : 0u) << name;
    // After a failure this is the empty path, so the second snapshot excludes nothing and a
    // leftover directory would show up there as well.
    const fs::path dir = dirs.empty() ? fs::path() : *dirs.begin();
    EXPECT_EQ(temp.snapshot_outside(dir), before) << name << ": something was written outside the update directory";
    return {std::move(package), std::move(record), dir};
}

std::string text_of(const fs::path& p) {
    return vantil::os::native_to_utf8(p.native());
}

// A path is refused once ".." drops below the destination: "a/b/../../../escape.txt" goes down two
// levels and up three. A drive or share prefix adds no depth. In "C:/x/../../escape.txt" only "x"
// counts, so the second ".." already leads out, and "//server/share/../escape.txt" fails at its
// first.
TEST(ZipExtraction, HostileArchivesAreRefusedWithoutWritingOutside) {
    const struct {
        const char* archive;
        std::string message;
        // Set for archives whose refusal comes only after one of their own links has been created.
        // Without the right to make links, extraction stops earlier with an i/o error.
        bool creates_link_first = false;  // refused later on a system that can create links
    } cases[] = {
        {"dotdot-slash.zip", invalid_path("entry `../escape.txt`: `..` leads out of the destination")},
        {"dotdot-backslash.zip", invalid_path("entry `..\\escape.txt`: `..` leads out of the destination")},
        {"dotdot-chain.zip", invalid_path("entry `a/b/../../../escape.txt`: `..` leads out of the destination")},
        {"dotdot-chain-backslash.zip",
         invalid_path("entry `a\\..\\..\\..\\escape.txt`: `..` leads out of the destination")},
        {"drive-dotdot.zip", invalid_path("entry `C:/x/../../escape.txt`: `..` leads out of the destination")},
        {"unc-dotdot.zip", invalid_path("entry `//server/share/../escape.txt`: `..` leads out of the destination")},
        {"reserved-aux.zip", invalid_path("entry `aux.txt` is a Windows device name")},
        {"reserved-con-space.zip", invalid_path("entry `con .txt` is a Windows device name")},
        {"reserved-com-superscript.zip", invalid_path("entry `COM\xC2\xB9.txt` is a Windows device name")},
        {"reserved-in-dir.zip", invalid_path("entry `sub/LPT3/x.txt`: `LPT3` is a Windows device name")},
        {"colon-name.zip", invalid_path("entry `name:stream.txt` holds `:`, which Windows names cannot hold")},
        {"question-name.zip", invalid_path("entry `what?.txt` holds `?`, which Windows names cannot hold")},
        {"nul-name.zip", invalid_path("entry `a?b.exe` holds a NUL byte")},
        {"link-out.zip", kTargetEscapes},
        {"link-absolute.zip", kTargetEscapes},
        {"link-then-file.zip", kTargetEscapes},
        {"link-future.zip", kTargetEscapes},
        {"link-dot-escape.zip", kTargetEscapes, true},
        {"link-loop.zip", "invalid Zip archive: Extraction followed a symlink too deep", true},
        {"link-not-utf8.zip", "invalid Zip archive: Invalid UTF-8 as symlink target"},
        {"link-reserved.zip", "invalid Zip archive: Invalid symlink target path"},
        {"crc-mismatch.zip", "i/o error: Invalid checksum"},
        {"size-lie.zip", "i/o error: File is larger than its declared uncompressed size"},
        {"encrypted.zip", "unsupported Zip archive: Password required to decrypt file"},
        // Windows drops a trailing dot or space, so these would land on other names.
        {"trailing-dot.zip", invalid_path("entry `setup.exe.` ends with a dot, which Windows strips")},
        {"trailing-space.zip", invalid_path("entry `dir /setup.exe`: `dir ` ends with a space, which Windows strips")},
        // Our reading of the directory must be the archive reader's.
        {"two-directories.zip", kDisagree},
        {"unicode-path-field.zip", kDisagree},
        // Bombs: entries sharing one entry's data, and declared sizes past the limit.
        {"shared-data.zip", "invalid Zip archive: Entries overlap in the archive"},
        {"declared-huge.zip", "unsupported Zip archive: Archive expands to more than 4294967296 bytes"},
        // Entries Windows would fold into one file, compared the same way everywhere.
        {"fold-case.zip", kFolds + std::string("SETUP.EXE")},
        {"fold-case-in-dir.zip", kFolds + std::string("A.TXT")},
        {"fold-short-name.zip", kFolds + std::string("SETUPI~1.EXE")},
        {"fold-short-name-hashed.zip", kFolds + std::string("SE1A2B~5.EXE")},
        {"fold-short-name-dir.zip", kFolds + std::string("LONGFO~1")},
        {"fold-short-name-file-dir.zip", kFolds + std::string("SETUPI~1")},
    };
    for (const auto& c : cases) {
        vantil::test::ScopedTempRoot temp;
        const auto out = prepare_fixture(temp, c.archive);
        // Fatal on purpose: the lines below read the error, which exists only if the preparation
        // failed.
        ASSERT_FALSE(out.record.has_value()) << c.archive;
        EXPECT_EQ(out.record.error().kind, ErrorKind::Archive) << c.archive;
        if (c.creates_link_first && !can_create_links()) {
            // Finding the prefix at position 0 means "starts with". The rest of the text comes
            // from the system and varies, so it is not compared.
            EXPECT_EQ(out.record.error().message.rfind("i/o error: ", 0), 0u)
                << c.archive << ": " << out.record.error().message;
        } else {
            EXPECT_EQ(out.record.error().message, c.message) << c.archive;
        }
    }
}

TEST(ZipExtraction, GarbageAfterTheSignatureIsAnUnreadableArchive) {
    vantil::test::ScopedTempRoot temp;
    const auto out = prepare_fixture(temp, "garbage.zip");
    ASSERT_FALSE(out.record.has_value());
    EXPECT_EQ(out.record.error().kind, ErrorKind::Archive);
    // Only the prefix is fixed here; which detail the reader reports for garbage is left open.
    EXPECT_EQ(out.record.error().message.rfind("invalid Zip archive: ", 0), 0u) << out.record.error().message;
    EXPECT_TRUE(temp.update_directories().empty()) << "the failed preparation's directory is removed";
}

// Calls the extractor directly with its own limit, below and above the 4 MiB the archive expands
// to. At 2 MiB it must refuse and name the limit, 2097152 bytes; at 8 MiB it must extract.
TEST(ZipExtraction, TotalSizeIsBoundedBeforeAnythingIsWritten) {
    // Four MiB of zeros in a few kilobytes.
    const auto archive = vantil::test::read_file(vantil::test::fixture("installers/zip/zeros.zip"));
    for (const std::uint64_t limit : {std::uint64_t{2} << 20, std::uint64_t{8} << 20}) {
        vantil::test::ScopedTempRoot temp;
        const fs::path dest = temp.temp() / "dest";
        fs::create_directories(dest);
        const auto result = extract_zip(archive, dest, {.max_total_bytes = limit});
        if (limit < (std::uint64_t{4} << 20)) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().message,
                      "unsupported Zip archive: Archive expands to more than " + std::to_string(limit) + " bytes");
            // The sum of sizes has to be checked before the first entry is written. A limit
            // applied while writing would leave files here.
            EXPECT_TRUE(fs::is_empty(dest));
        } else {
            ASSERT_TRUE(result.has_value()) << result.error().message;
            EXPECT_EQ(fs::file_size(dest / "zeros3.bin"), 1u << 20);
        }
    }
}

// Only entries at the top level are candidates. In the first row "sub/inner.msi" is extracted but
// does not compete with "Setup.exe", whereas two installers side by side would be refused. The
// rows also cover names that are normalised first, such as a leading slash, a drive letter or a
// share.
TEST(ZipExtraction, InstallerIsFoundAmongTopLevelEntries) {
    const struct {
        const char* archive;
        const char* installer;  // relative to the update directory
        InstallerKind kind;
        std::vector<const char*> also;  // further files that must exist
    } cases[] = {
        {"setup-exe.zip", "Setup.exe", InstallerKind::Nsis, {"readme.txt", "sub/inner.msi"}},
        {"setup-msi.zip", "Setup.msi", InstallerKind::Msi, {}},
        {"dotdot-pops.zip", "b.exe", InstallerKind::Nsis, {}},
        {"leading-slash.zip", "top.exe", InstallerKind::Nsis, {}},
        {"drive-letter.zip", "win.exe", InstallerKind::Nsis, {}},
        {"unc-share.zip", "unc.exe", InstallerKind::Nsis, {}},
        {"backslash-dirs.zip", "top.exe", InstallerKind::Nsis, {"dir/sub/setup.exe"}},
        {"cp437-name.zip", "caf\xC3\xA9.exe", InstallerKind::Nsis, {}},
        // UTF-8 whenever the bytes are well-formed UTF-8, else code page 437 (0xC0 0xAF is an
        // overlong "/", so the name is "a", U+2514, U+00BB, "b.txt").
        {"utf8-names.zip",
         "setup.exe",
         InstallerKind::Nsis,
         {"notes-\xC3\xA9", "smile-\xF0\x9F\x98\x80",
          "a\xE2\x94\x94\xC2\xBB"
          "b.txt"}},
        // A comment holding fake end records, one with a ZIP64 locator pointing below the start.
        {"fake-end-in-comment.zip", "setup.exe", InstallerKind::Nsis, {}},
        // Directories Windows takes as one are one everywhere; a short-name shape with no long
        // name it could alias is a name like any other.
        {"dirs-fold-together.zip", "setup.exe", InstallerKind::Nsis, {"Dir/a.txt", "Dir/b.txt"}},
        {"short-name-alone.zip", "setupi~1.exe", InstallerKind::Nsis, {"setupinstaller.txt"}},
        // A streamed entry as libarchive writes it (the packaging step's own ZIP).
        {"libarchive.zip", "setup.exe", InstallerKind::Nsis, {}},
    };
    for (const auto& c : cases) {
        vantil::test::ScopedTempRoot temp;
        const auto out = prepare_fixture(temp, c.archive);
        ASSERT_TRUE(out.record.has_value()) << c.archive << ": " << out.record.error().message;
        // The expected names are UTF-8. They are converted before joining because Windows would
        // otherwise read a narrow string in the active code page and "café.exe" would not match.
        const fs::path expected = out.directory / vantil::os::utf8_to_native(c.installer);
        EXPECT_EQ(out.record->kind(), c.kind) << c.archive;
        EXPECT_EQ(out.record->file(), expected) << c.archive;
        EXPECT_FALSE(out.record->has_removal_guard()) << c.archive;
        const std::string shown = text_of(out.record->path());
        // The record's path for an MSI is wrapped in double quotes while an executable's is bare.
        // The file checked above is the unquoted path in both cases.
        EXPECT_EQ(shown, c.kind == InstallerKind::Msi ? "\"" + text_of(expected) + "\"" : text_of(expected));
        for (const char* also : c.also) {
            EXPECT_TRUE(fs::is_regular_file(out.directory / vantil::os::utf8_to_native(also)))
                << c.archive << " " << also;
        }
    }
}

// These archives extract without error but offer nothing to run, so the error kind differs from
// that of a bad archive. The directory must be gone all the same, although files had already been
// written into it.
TEST(ZipExtraction, NoInstallerAtTheTopLevel) {
    for (const char* archive : {"upper-exe.zip", "nested-only.zip", "no-extension.zip", "installer-is-dir.zip"}) {
        vantil::test::ScopedTempRoot temp;
        const auto out = prepare_fixture(temp, archive);
        ASSERT_FALSE(out.record.has_value()) << archive;
        EXPECT_EQ(out.record.error().kind, ErrorKind::InstallerNotInArchive) << archive;
        EXPECT_EQ(out.record.error().message, "binary for the current target not found in the archive");
        EXPECT_TRUE(out.directory.empty()) << archive << ": the failed preparation's directory is removed";
    }
}

TEST(ZipExtraction, PathsPastTheClassicWindowsLimitExtract) {
    // Builds one directory of 99 equal letters per character, then "x.txt". Three letters give 3 *
    // 100 + 5 = 305 characters and ten give 1005, both past the classic limit of 260. Each
    // component stays below the usual 255 for a single name.
    const auto deep = [](const std::string& letters) {
        std::string path;
        for (const char c : letters) path += std::string(99, c) + "/";
        return path + "x.txt";
    };
    const struct {
        const char* archive;
        std::string entry;
        const char* content;
    } cases[] = {
        {"long-path-300.zip", deep("abc"), "300"},
        {"long-path-1000.zip", deep("abcdefghij"), "1000"},
    };
    for (const auto& c : cases) {
        vantil::test::ScopedTempRoot temp;
        const auto out = prepare_fixture(temp, c.archive);
        ASSERT_TRUE(out.record.has_value()) << c.archive << ": " << out.record.error().message;
        // Uses the updater's own file helpers instead of std::filesystem, so the check itself also
        // goes through the code that has to handle long paths.
        EXPECT_TRUE(vantil::update::fs::is_regular_file(out.directory / vantil::os::utf8_to_native(c.entry)))
            << c.archive;
        // The removal of a failed preparation copes with such paths too.
        EXPECT_TRUE(vantil::update::fs::remove_tree(out.directory).has_value()) << c.archive;
        EXPECT_TRUE(temp.update_directories().empty()) << c.archive;
    }
}

// An identical name replaces the earlier entry, unlike names that differ only in spelling but fold
// together on Windows, which are refused.
TEST(ZipExtraction, ExactRepeatReplacesTheEarlierEntry) {
    vantil::test::ScopedTempRoot temp;
    const auto out = prepare_fixture(temp, "exact-repeat.zip");
    ASSERT_TRUE(out.record.has_value()) << out.record.error().message;
    // 64 bytes in all: "MZ" and 62 NULs. The NULs are built by count because a string made from a
    // plain literal would end at the first one.
    EXPECT_EQ(vantil::test::read_text(out.record->file()), std::string("MZ") + std::string(62, '\0'));
}

// The updater does not choose between candidates. The message lists them in sorted order, and the
// first two rows expect the same text, so the order of entries must not show. Upper-case
// "SETUP.EXE" counts too; otherwise "vc_redist.exe" would be the sole match and would be run as
// the installer.
TEST(ZipExtraction, MoreThanOneInstallerCandidateIsRefused) {
    const struct {
        const char* archive;
        const char* names;
    } cases[] = {
        {"two-installers.zip", "\"a_uninstall.exe\", \"setup.exe\""},
        {"two-installers-reversed.zip", "\"a_uninstall.exe\", \"setup.exe\""},
        {"upper-and-helper.zip", "\"SETUP.EXE\", \"vc_redist.exe\""},
        {"exe-and-msi.zip", "\"a.exe\", \"b.msi\""},
    };
    for (const auto& c : cases) {
        vantil::test::ScopedTempRoot temp;
        const auto out = prepare_fixture(temp, c.archive);
        ASSERT_FALSE(out.record.has_value()) << c.archive;
        EXPECT_EQ(out.record.error().kind, ErrorKind::InstallerNotInArchive) << c.archive;
        EXPECT_EQ(out.record.error().message, std::string("more than one installer in the archive: ") + c.names);
    }
}

// A candidate is judged by what stands at the end of its link. A dangling link or one that leads
// to a directory gives no installer, while one that reaches a regular file does.
TEST(ZipExtraction, OnlyARegularFileAfterLinksIsTheInstaller) {
    if (!can_create_links()) GTEST_SKIP() << "this system does not let the program create symbolic links";
    for (const char* archive : {"installer-dangling-link.zip", "installer-link-to-dir.zip"}) {
        vantil::test::ScopedTempRoot temp;
        const auto out = prepare_fixture(temp, archive);
        ASSERT_FALSE(out.record.has_value()) << archive;
        EXPECT_EQ(out.record.error().kind, ErrorKind::InstallerNotInArchive) << archive;
    }
    vantil::test::ScopedTempRoot temp;
    const auto out = prepare_fixture(temp, "installer-link-to-file.zip");
    ASSERT_TRUE(out.record.has_value()) << out.record.error().message;
    // The record keeps the top-level name; it is not replaced by the path the link resolves to.
    EXPECT_EQ(out.record->file(), out.directory / "setup.exe");
}

TEST(ZipExtraction, LinksInsideTheDirectoryAreFollowedOrReplaced) {
    if (!can_create_links()) GTEST_SKIP() << "this system does not let the program create symbolic links";
    {
        vantil::test::ScopedTempRoot temp;
        const auto out = prepare_fixture(temp, "link-inside.zip");
        ASSERT_TRUE(out.record.has_value()) << out.record.error().message;
        EXPECT_TRUE(fs::is_symlink(out.directory / "alias"));
        // The file is read through "real", not through "alias", which shows that the entry was
        // written to the link's target.
        EXPECT_EQ(vantil::test::read_text(out.directory / "real" / "through.txt"), "inside");
    }
    {
        // A file entry at a link's place removes the link and writes a plain file.
        vantil::test::ScopedTempRoot temp;
        const auto out = prepare_fixture(temp, "file-replaces-link.zip");
        ASSERT_TRUE(out.record.has_value()) << out.record.error().message;
        EXPECT_FALSE(fs::is_symlink(out.directory / "spot"));
        EXPECT_EQ(vantil::test::read_text(out.directory / "spot"), "plain file");
        // Had the write gone through the link, the file would be in "real". An empty directory
        // shows that the link was removed first.
        EXPECT_TRUE(fs::is_empty(out.directory / "real"));
    }
}

}  // namespace
