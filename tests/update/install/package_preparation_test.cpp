/*
 * Checks how an installer comes to lie in the temporary directory. create_update_directory makes a
 * new folder on each call; prepare_package tells the kind of package from its first bytes, writes
 * it into such a folder and returns a record. The record owns the file: dropping it deletes the
 * installer but keeps the folder. A ScopedTempRoot must be alive before either is called, since it
 * sets the parent they use.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <vector>

#include "os/native_text.hpp"
#include "support/scoped_temp_root.hpp"
#include "support/test_paths.hpp"
#include "update/install/package_preparation.hpp"
#include "update/install/update_directory.hpp"

namespace {

using namespace vantil::update;
namespace fs = std::filesystem;

const std::vector<unsigned char> kMz = {0x4D, 0x5A};
// The first eight bytes mark a compound file, the container MSI packages use. The three after them
// are filler that must come back unchanged from the written file.
const std::vector<unsigned char> kCompound = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 1, 2, 3};

std::string name_of(const fs::path& p) {
    return vantil::os::native_to_utf8(p.filename().native());
}

TEST(UpdateDirectory, NameHasSixCharactersOfTheAlphabet) {
    vantil::test::ScopedTempRoot temp;
    const std::regex pattern("Vantil Studio-2\\.7\\.0-updater-[A-Za-z0-9]{6}");
    std::set<fs::path> seen;
    // The same name and version go in each time, so only the six-character ending can differ. Two
    // equal paths would leave the set smaller than 20.
    for (int i = 0; i < 20; ++i) {
        const auto dir = create_update_directory("Vantil Studio", "2.7.0");
        ASSERT_TRUE(dir.has_value()) << dir.error().message;
        EXPECT_TRUE(std::regex_match(name_of(*dir), pattern)) << name_of(*dir);
        EXPECT_EQ(dir->parent_path(), temp.temp());
        EXPECT_TRUE(fs::is_directory(*dir));
        seen.insert(*dir);
    }
    EXPECT_EQ(seen.size(), 20u);
}

TEST(UpdateDirectory, MissingTempDirIsIoWithTheQuotedPath) {
    vantil::test::ScopedTempRoot temp;
    // The folder does not exist, which makes the creation fail, and the quotes in its name make
    // the escaping visible in the message.
    const fs::path missing = temp.temp() / "not \"here\"";
    const auto dir = create_update_directory_in(missing, "Vantil Studio", "2.7.0");
    ASSERT_FALSE(dir.has_value());
    EXPECT_EQ(dir.error().kind, ErrorKind::Io);
    // System text, " (os error N)", then the path with backslashes and quotes escaped.
    const std::regex shape(".+ \\(os error [0-9]+\\) at path \"(.*)\"");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(dir.error().message, m, shape)) << dir.error().message;
    // The captured text must hold a backslash before each inner quote.
    EXPECT_NE(m[1].str().find("not \\\"here\\\""), std::string::npos) << dir.error().message;
    // Only where paths are written with backslashes is there anything to double; elsewhere the
    // check is left out.
    if (missing.native().find(fs::path::value_type('\\')) != fs::path::string_type::npos) {
        EXPECT_NE(m[1].str().find("\\\\"), std::string::npos) << "backslashes are doubled";
    }
}

TEST(PreparePackage, ExecutableIsWrittenAsANewTemporaryInstaller) {
    vantil::test::ScopedTempRoot temp;
    {
        // The inner block ends the record's life, so the checks after it see what dropping it
        // leaves behind.
        auto record = prepare_package(kMz, "Vantil Studio", "2.7.0");
        ASSERT_TRUE(record.has_value()) << record.error().message;
        EXPECT_EQ(record->kind(), InstallerKind::Nsis);
        EXPECT_TRUE(record->has_removal_guard());
        EXPECT_EQ(name_of(record->path()), "Vantil Studio-2.7.0-installer.exe");
        EXPECT_TRUE(record->path().is_absolute());
        EXPECT_EQ(record->path().parent_path(), record->directory());
        EXPECT_EQ(record->directory().parent_path(), temp.temp());
        EXPECT_EQ(vantil::test::read_file(record->path()), kMz);
    }
    // Dropping the record deletes the installer it wrote and keeps the directory.
    const auto dirs = temp.update_directories();
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_TRUE(fs::is_empty(*dirs.begin()));
}

// For an MSI, path() carries quotes around it and file() is the bare path. File access therefore
// has to go through file(), as the last check does.
TEST(PreparePackage, CompoundFileIsAnMsiWithAQuotedPath) {
    vantil::test::ScopedTempRoot temp;
    auto record = prepare_package(kCompound, "Vantil Studio", "2.7.0");
    ASSERT_TRUE(record.has_value()) << record.error().message;
    EXPECT_EQ(record->kind(), InstallerKind::Msi);
    const std::string path = vantil::os::native_to_utf8(record->path().native());
    // A lone quote would pass as both front and back, so at least two characters are required.
    ASSERT_GE(path.size(), 2u);
    EXPECT_EQ(path.front(), '"');
    EXPECT_EQ(path.back(), '"');
    EXPECT_EQ(name_of(record->file()), "Vantil Studio-2.7.0-installer.msi");
    EXPECT_EQ(path, "\"" + vantil::os::native_to_utf8(record->file().native()) + "\"");
    EXPECT_EQ(vantil::test::read_file(record->file()), kCompound);
}

TEST(PreparePackage, RefusedFormatCreatesNoDirectory) {
    vantil::test::ScopedTempRoot temp;
    // One package is empty and the other has an unaccepted beginning. Both must be refused before
    // a directory is made.
    for (const auto& bytes : {std::vector<unsigned char>{}, std::vector<unsigned char>{0x50, 0x4B, 0x01, 0x02}}) {
        const auto record = prepare_package(bytes, "Vantil Studio", "2.7.0");
        ASSERT_FALSE(record.has_value());
        EXPECT_EQ(record.error().kind, ErrorKind::InvalidPackageFormat);
    }
    EXPECT_TRUE(temp.update_directories().empty());
}

}  // namespace
