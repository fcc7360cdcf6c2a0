// The kept zoom level: read back by the next run, any damaged file taken as the default, and
// the steps the zoom keys take.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell/zoom_level_store.hpp"
#include "support/scratch_dir.hpp"

namespace {

using vantil::shell::ZoomLevelStore;

// Checks that a zoom level remembered by one store is read back by the next, that unusable files
// give 1.0, and that zoom steps land on fixed levels. The fixture's tests build every store on the
// same path, so a fresh ZoomLevelStore plays the part of the next run.
class ZoomLevelStoreTest : public ::testing::Test {
  protected:
    std::filesystem::path file() const { return dir_.path() / "sub" / "zoom.json"; }
    vantil::test::ScratchDir dir_{"zoom"};
};

TEST_F(ZoomLevelStoreTest, TheLevelSurvivesANewStore) {
    EXPECT_EQ(ZoomLevelStore(file()).level(), 1.0);
    {
        ZoomLevelStore store(file());
        EXPECT_TRUE(store.remember(1.25));
        EXPECT_TRUE(store.remember(1.5));
    }
    EXPECT_EQ(ZoomLevelStore(file()).level(), 1.5);
    EXPECT_FALSE(std::filesystem::exists(file().string() + ".new"));
    // Out of range is held at the end, not refused.
    ZoomLevelStore store(file());
    EXPECT_TRUE(store.remember(40.0));
    EXPECT_EQ(ZoomLevelStore(file()).level(), 5.0);
}

TEST_F(ZoomLevelStoreTest, DamagedOversizedOrStrangeFilesMeanTheDefault) {
    std::filesystem::create_directories(file().parent_path());
    // Well-formed and in range, so only its length of over 5000 bytes can bring the default; the
    // same shape with a one-letter pad reads as 2.0 below.
    const std::string padded = R"({"zoomLevel": 2.0, "pad": ")" + std::string(5000, 'x') + "\"}";
    for (const std::string& text : {std::string("{not json"), std::string("[]"), std::string(R"({"zoomLevel": "2"})"),
                                    std::string(R"({"zoomLevel": 0})"), std::string(R"({"zoomLevel": -3})"),
                                    std::string(R"({"zoomLevel": 1e308})"), std::string(R"({"other": 2})"), padded}) {
        // The temporary stream closes at the end of this statement, so the text is on file before
        // the store reads it.
        std::ofstream(file(), std::ios::binary | std::ios::trunc) << text;
        EXPECT_EQ(ZoomLevelStore(file()).level(), 1.0) << text.substr(0, 40);
    }
    std::ofstream(file(), std::ios::binary | std::ios::trunc) << R"({"zoomLevel": 2.0, "pad": "x"})";
    EXPECT_EQ(ZoomLevelStore(file()).level(), 2.0);
}

TEST_F(ZoomLevelStoreTest, AnUnwritableFolderStillHoldsTheLevelForThisRun) {
    std::filesystem::create_directories(dir_.path());
    // A plain file named "sub" blocks the folder whatever rights the user has.
    std::ofstream(dir_.path() / "sub") << "a file where the folder should be";
    ZoomLevelStore store(file());
    EXPECT_FALSE(store.remember(1.1));
    EXPECT_EQ(store.level(), 1.1);
}

TEST(ZoomSteps, StepThroughTheLevelsAndStopAtTheEnds) {
    struct Case {
        double from, in, out;
    };
    // 1.0999999 counts as 1.1, so stepping in gives 1.25, not 1.1; 0.1 and 9.0 lie outside the
    // range and go to the nearest end in both directions.
    for (const auto [from, in, out] :
         {Case{1.0, 1.1, 0.9}, Case{1.1, 1.25, 1.0}, Case{0.25, 0.33, 0.25}, Case{5.0, 5.0, 4.0}, Case{1.2, 1.25, 1.1},
          Case{1.0999999, 1.25, 1.0}, Case{0.1, 0.25, 0.25}, Case{9.0, 5.0, 5.0}}) {
        EXPECT_EQ(vantil::shell::zoom_step_in(from), in) << from;
        EXPECT_EQ(vantil::shell::zoom_step_out(from), out) << from;
    }
}

}  // namespace
