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

TEST(DownloadName, NamesOfNothingUsableBecomeTheDefaultAndNoneIsADevice) {
    struct Case {
        std::string suggested;
        std::string name;
    };
    const Case cases[] = {
        // Bytes that are no UTF-8 are dropped, so that nothing of them, or an extension alone
        // after the cut to length, is never the name.
        {std::string(250, '\x80'), "download"},
        {std::string(250, '\xBF') + ".txt", "txt"},
        {std::string(3, '\x80'), "download"},
        {"\xff\xfe.txt", "txt"},
        {"caf\xc3\xa9\xc3.pdf", "caf\xc3\xa9.pdf"},                  // a sequence cut short
        {"\xed\xa0\x80x.txt", "x.txt"},                              // a surrogate
        {std::string("\xc0\xaf") + "etc.txt", "etc.txt"},            // an overlong "/"
        {"\xf0\x9f\x93\x84 Notes.md", "\xf0\x9f\x93\x84 Notes.md"},  // four bytes
        {". . .", "download"},
        {std::string(300, '.') + "x", "x"},
        // A Windows device with any extension gets a "_" before it.
        {"CON", "_CON"},
        {"nul.txt", "_nul.txt"},
        {"Com1.tar.gz", "_Com1.tar.gz"},
        {"lpt9 .log", "_lpt9 .log"},
        {"conout$", "_conout$"},
        {"CONSOLE.txt", "CONSOLE.txt"},
        {"COM10", "COM10"},
        {"aux_notes", "aux_notes"},
    };
    for (const auto& c : cases) EXPECT_EQ(safe_download_name(c.suggested), c.name) << c.suggested;
    // A long stem cut to length keeps no trailing dot or space.
    EXPECT_EQ(safe_download_name(std::string(199, 'a') + " b"), std::string(199, 'a'));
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
