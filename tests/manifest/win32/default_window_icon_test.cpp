// The default window icon loader, run for real under Wine against this program's own icon
// group (the studio's resources) and against resource DLLs with icons of the old bitmap form.

#include <windows.h>

#include <gtest/gtest.h>

#include "manifest/default_window_icon.hpp"
#include "manifest/default_window_icon_win32.hpp"
#include "support/test_paths.hpp"

namespace {

using namespace vantil;

// Runs the icon loader on this program's own icon, on DLLs with old-style icons and on modules
// without a fitting icon, and checks the sizes, the RGBA bytes and the error texts. DataModule
// maps a DLL as a data file, so its resources can be read without running its code, and frees it
// at the end of the scope. A failed load leaves a null module, which the tests check before use
// and the destructor passes over.
struct DataModule {
    explicit DataModule(const char* unix_path)
        : module(LoadLibraryExW(test::native_path(unix_path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
    ~DataModule() {
        if (module) FreeLibrary(module);
    }
    HMODULE module;
};

TEST(DefaultWindowIcon, ReadsTheExecutablesOwnIconAtTheSystemSizeInRgbaOrder) {
    const auto icon = manifest::load_default_window_icon();
    ASSERT_TRUE(icon) << icon.error();
    // Both sides go through icon_side and the system metric, so this holds at whatever DPI the
    // test runs.
    EXPECT_EQ(icon->width, static_cast<std::uint32_t>(manifest::icon_side(GetSystemMetrics(SM_CXICON))));
    EXPECT_EQ(icon->height, static_cast<std::uint32_t>(manifest::icon_side(GetSystemMetrics(SM_CYICON))));

    // At 32 px the pixels are the build's 32 px image, exactly: the PNG's own alpha is kept.
    const auto at32 = manifest::load_icon_from_module(GetModuleHandleW(nullptr), 32, 32);
    ASSERT_TRUE(at32) << at32.error();
    const auto expected = test::read_file(test::native_path(VANTIL_TEST_ICON_RGBA));
    // 32 x 32 pixels of 4 bytes, 4096 in all; a file of another size would make the comparison
    // below meaningless.
    ASSERT_EQ(expected.size(), 32u * 32u * 4u);
    EXPECT_EQ(at32->rgba, expected);
    EXPECT_EQ(at32->width, 32u);
    EXPECT_EQ(at32->height, 32u);
}

TEST(DefaultWindowIcon, SizeBelowOneBecomes32) {
    // Zero and negative sizes fall back to 32, while 1 is the smallest size kept as given.
    EXPECT_EQ(manifest::icon_side(0), 32);
    EXPECT_EQ(manifest::icon_side(-4), 32);
    EXPECT_EQ(manifest::icon_side(1), 1);
    EXPECT_EQ(manifest::icon_side(48), 48);
}

TEST(DefaultWindowIcon, MonochromeIconIsRefused) {
    const DataModule dll(VANTIL_TEST_ICON_MONO_DLL);
    ASSERT_TRUE(dll.module);
    const auto icon = manifest::load_icon_from_module(dll.module, 32, 32);
    ASSERT_FALSE(icon);
    EXPECT_EQ(icon.error(), "monochrome icons are not supported");
}

TEST(DefaultWindowIcon, IconWithoutAlphaTakesItFromTheMask) {
    const DataModule dll(VANTIL_TEST_ICON_NOALPHA_DLL);
    ASSERT_TRUE(dll.module);
    const auto icon = manifest::load_icon_from_module(dll.module, 32, 32);
    ASSERT_TRUE(icon) << icon.error();
    ASSERT_EQ(icon->rgba.size(), 32u * 32u * 4u);
    // Steps of 7 and 5 sample points from both halves instead of checking all 1024 pixels.
    for (std::size_t y = 0; y < 32; y += 7) {
        for (std::size_t x = 0; x < 32; x += 5) {
            // Rows run from the top, 4 bytes a pixel: x = 5, y = 7 is pixel 229 and starts at byte
            // 916.
            const unsigned char* p = &icon->rgba[(y * 32 + x) * 4];
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // The left half is opaque red, which would show up as blue if the bytes were left in
            // BGRA order.
            if (x < 16) {
                EXPECT_EQ((std::array{p[0], p[1], p[2], p[3]}), (std::array<unsigned char, 4>{255, 0, 0, 255}));
            } else {
                // Only the alpha counts here; the colour of a fully transparent pixel is left
                // open.
                EXPECT_EQ(p[3], 0);
            }
        }
    }
}

TEST(DefaultWindowIcon, MissingResourceOrModuleMeansNoIcon) {
    // A null module must not be taken for the running program, which does have an icon.
    EXPECT_FALSE(manifest::load_icon_from_module(nullptr, 32, 32));
    // The system's own kernel32 has no icon group 32512.
    const auto icon = manifest::load_icon_from_module(GetModuleHandleW(L"kernel32.dll"), 32, 32);
    ASSERT_FALSE(icon);
    EXPECT_NE(icon.error().find("32512"), std::string::npos) << icon.error();
}

}  // namespace
