// Names for downloads: what a page suggests is cut to one safe file name, and a taken name
// gets the first free " (N)" before its extension.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/download_name.hpp"

namespace {

using vantil::shell::free_download_name;
using vantil::shell::safe_download_name;

TEST(DownloadName, SuggestedNamesBecomeOneSafeComponent) {
    struct Case {
        std::string suggested;
        std::string name;
    };
    const Case cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../.bashrc", "bashrc"},
        {"/etc/passwd", "passwd"},
        {"..\\..\\Windows\\win.ini", "win.ini"},
        {"..", "download"},
        {"", "download"},
        {"   ", "download"},
        {".hidden", "hidden"},
        {"a\nb\tc\x7f.txt", "abc.txt"},
        {"what?<now>:\"x\"|*.txt", "what__now___x___.txt"},
        {"trailing. . ", "trailing"},
        {"Übersicht 2026.xlsx", "Übersicht 2026.xlsx"},
    };
    for (const auto& c : cases) EXPECT_EQ(safe_download_name(c.suggested), c.name) << c.suggested;
}

TEST(DownloadName, LongNamesKeepTheirExtensionAndWholeCharacters) {
    std::string stem;
    for (int i = 0; i < 150; ++i) stem += "é";  // two bytes each
    const auto name = safe_download_name(stem + ".tar");
    EXPECT_LE(name.size(), 200u);
    EXPECT_TRUE(name.ends_with("é.tar")) << name;
}

TEST(DownloadName, TakenNamesGetTheFirstFreeNumber) {
    struct Case {
        std::set<std::string, std::less<>> taken;
        std::string wanted;
        std::string chosen;
    };
    const Case cases[] = {
        {{}, "report.pdf", "report.pdf"},
        {{"report.pdf"}, "report.pdf", "report (1).pdf"},
        {{"report.pdf", "report (1).pdf", "report (2).pdf"}, "report.pdf", "report (3).pdf"},
        {{"report.pdf", "report (2).pdf"}, "report.pdf", "report (1).pdf"},
        {{"README"}, "README", "README (1)"},
        {{".profile"}, ".profile", ".profile (1)"},
        {{"site.tar.gz"}, "site.tar.gz", "site (1).tar.gz"},
        {{"Site.TAR.GZ"}, "Site.TAR.GZ", "Site (1).TAR.GZ"},
        {{"v1.2.zip"}, "v1.2.zip", "v1.2 (1).zip"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(free_download_name(c.wanted, [&](std::string_view n) { return c.taken.contains(n); }), c.chosen)
            << c.wanted;
    }
}

TEST(DownloadName, NoFreeNameIsEmpty) {
    EXPECT_EQ(free_download_name("x.txt", [](std::string_view) { return true; }), "");
}

}  // namespace
