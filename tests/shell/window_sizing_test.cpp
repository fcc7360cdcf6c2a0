// Logical window sizes turned into device pixels, and frames kept on a monitor's work area.

#include <gtest/gtest.h>

#include "shell/window_sizing.hpp"

namespace {

using namespace vantil::shell;

TEST(WindowSizing, ScalesLogicalSizesByTheMonitorDpi) {
    struct Case {
        double width, height;
        unsigned dpi;
        PixelSize expect;
    };
    for (const auto& c : {Case{1280, 860, 96, {1280, 860}}, Case{1280, 860, 144, {1920, 1290}},
                          Case{400, 500, 120, {500, 625}}, Case{400, 500, 192, {800, 1000}},
                          // 1.75 x 401 = 701.75 and 1.75 x 501 = 876.75: the nearest pixel.
                          Case{401, 501, 168, {702, 877}}, Case{0, -5, 144, {0, 0}}, Case{0.2, 0.2, 96, {1, 1}}}) {
        EXPECT_EQ(scale_to_dpi(c.width, c.height, c.dpi), c.expect) << c.width << "x" << c.height << " @" << c.dpi;
    }
}

TEST(WindowSizing, FramesLargerThanTheWorkAreaAreClampedAndMovedOntoIt) {
    EXPECT_EQ(clamp_to_area({1936, 1329}, {1280, 984}), (PixelSize{1280, 984}));
    EXPECT_EQ(clamp_to_area({1296, 899}, {1920, 1160}), (PixelSize{1296, 899}));
    EXPECT_EQ(clamp_to_area({800, 600}, {0, 0}), (PixelSize{1, 1}));
    // A start past the right or bottom edge moves back; one before the left or top edge moves in.
    EXPECT_EQ(fit_into(700, 1280, 0, 1920), 640);
    EXPECT_EQ(fit_into(100, 1280, 0, 1920), 100);
    EXPECT_EQ(fit_into(-50, 1280, 0, 1920), 0);
    EXPECT_EQ(fit_into(30, 1280, 40, 1320), 40);
}

}  // namespace
