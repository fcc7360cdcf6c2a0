// Remembered permission answers: written at once, read back by the next run, and a damaged
// file taken as no answers rather than as grants.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/permission_store.hpp"
#include "support/scratch_dir.hpp"

namespace {

using vantil::shell::PermissionKind;
using vantil::shell::PermissionStore;

// Each test builds a store on a fresh scratch folder, asks it or tells it something, then checks
// the result through answer() and origins(), and in two tests through the disk. The file lies in a
// "sub" folder that does not exist at first, so the store has to create it, and a test that places
// its own file there must make the folder before writing. An unknown answer is std::nullopt, kept
// apart from a remembered refusal, false.
class PermissionStoreTest : public ::testing::Test {
  protected:
    std::filesystem::path file() const { return dir_.path() / "sub" / "permissions.json"; }
    vantil::test::ScratchDir dir_{"permissions"};
};

TEST_F(PermissionStoreTest, AnswersSurviveANewStore) {
    {
        PermissionStore store(file());
        EXPECT_EQ(store.answer("https://a.example", PermissionKind::Notifications), std::nullopt);
        EXPECT_TRUE(store.remember("https://a.example", PermissionKind::Notifications, true));
        EXPECT_TRUE(store.remember("https://a.example", PermissionKind::Camera, false));
        EXPECT_TRUE(store.remember("https://b.example", PermissionKind::Notifications, false));
    }
    // The first store has gone out of scope by now, so what this one knows can only have come from
    // disk.
    PermissionStore again(file());
    EXPECT_EQ(again.answer("https://a.example", PermissionKind::Notifications), true);
    EXPECT_EQ(again.answer("https://a.example", PermissionKind::Camera), false);
    EXPECT_EQ(again.answer("https://a.example", PermissionKind::Microphone), std::nullopt);
    EXPECT_EQ(again.answer("https://b.example", PermissionKind::Notifications), false);
    const auto [allowed, denied] = again.origins(PermissionKind::Notifications);
    EXPECT_EQ(allowed, std::vector<std::string>{"https://a.example"});
    EXPECT_EQ(denied, std::vector<std::string>{"https://b.example"});
    EXPECT_FALSE(std::filesystem::exists(file().string() + ".new"));
}

TEST_F(PermissionStoreTest, DamagedOrStrangeFilesGrantNothing) {
    std::filesystem::create_directories(file().parent_path());
    // Four kinds of damage: text that is not JSON, an array at the top, a string where a boolean
    // belongs, and a boolean where an origin's object belongs.
    for (const char* text :
         {"{not json", "[]", R"({"https://a.example": {"notifications": "yes"}})", R"({"https://a.example": true})"}) {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the store opens it.
        std::ofstream(file()) << text;
        PermissionStore store(file());
        EXPECT_EQ(store.answer("https://a.example", PermissionKind::Notifications), std::nullopt) << text;
    }
}

TEST_F(PermissionStoreTest, AnUnwritableFolderStillHoldsTheAnswerForThisRun) {
    std::filesystem::create_directories(dir_.path());
    // A regular file named "sub" stops the folder from being created, so saving must fail.
    std::ofstream(dir_.path() / "sub") << "a file where the folder should be";
    PermissionStore store(file());
    EXPECT_FALSE(store.remember("https://a.example", PermissionKind::Location, true));
    EXPECT_EQ(store.answer("https://a.example", PermissionKind::Location), true);
}

TEST_F(PermissionStoreTest, AFileFarPastAnySaneSizeIsNotRead) {
    // Well-formed answers, only too many of them: just under the limit they count, past it none do.
    const auto write = [&](std::size_t bytes) {
        std::filesystem::create_directories(file().parent_path());
        std::ofstream out(file(), std::ios::binary | std::ios::trunc);
        out << "{\"https://a.example\": {\"location\": true}";
        // The opening text above is exactly 40 characters long.
        std::size_t written = 40;
        // An entry is 42 characters plus the digits of i, at most 52, so stopping 64 short keeps
        // the whole file, closing brace included, below `bytes`.
        for (int i = 0; written + 64 < bytes; ++i) {
            const std::string entry = ", \"https://host" + std::to_string(i) + ".example\": {\"camera\": true}";
            out << entry;
            written += entry.size();
        }
        out << "}";
    };
    write(vantil::shell::kMaxPermissionFileBytes - 100);
    EXPECT_EQ(PermissionStore(file()).answer("https://a.example", PermissionKind::Location), true);
    write(40 * 1024 * 1024);
    PermissionStore big(file());
    EXPECT_EQ(big.answer("https://a.example", PermissionKind::Location), std::nullopt);
    EXPECT_TRUE(big.origins(PermissionKind::Camera).first.empty());
    // The next answer replaces it with a file of sane size.
    EXPECT_TRUE(big.remember("https://a.example", PermissionKind::Location, false));
    EXPECT_LT(std::filesystem::file_size(file()), 1024u);
}

}  // namespace
