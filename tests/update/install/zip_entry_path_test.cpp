/*
 * Tables that pin down how the name of a zip entry becomes a path below the destination, and which
 * names are refused. entry_components splits the name and gives no value when it leads outside or
 * holds a bad part; is_valid_windows_name judges a single part; entry_path_fault puts the reason
 * for a refusal into words.
 */
#include <gtest/gtest.h>

#include <string>

#include "update/install/zip_entry_path.hpp"

namespace {

using vantil::update::entry_components;
using vantil::update::is_valid_windows_name;
using vantil::update::PathComponents;

// Both slashes separate, and a root, drive or share prefix is dropped. In "a/../../x" the first
// ".." takes back "a" and the second finds nothing left, so the name is refused. A single letter
// and colon count as a drive only at the start: "a:b" gives "b", while "ab:c" and "a/C:/b" are
// refused. "/" gives an empty list, which is not a refusal.
TEST(ZipEntryPath, NamesBecomeRelativePaths) {
    const struct {
        std::string name;
        std::optional<PathComponents> out;  // nullopt: "Invalid file path"
    } cases[] = {
        {"setup.exe", PathComponents{"setup.exe"}},
        {"a/b/c.txt", PathComponents{"a", "b", "c.txt"}},
        {"a\\b\\c.txt", PathComponents{"a", "b", "c.txt"}},
        {"dir/", PathComponents{"dir"}},
        {"./a/./b", PathComponents{"a", "b"}},
        {"a//b", PathComponents{"a", "b"}},
        {"a/../b.exe", PathComponents{"b.exe"}},
        {"a/b/../../c", PathComponents{"c"}},
        {"/abs/x", PathComponents{"abs", "x"}},
        {"\\abs\\x", PathComponents{"abs", "x"}},
        {"C:\\win\\x", PathComponents{"win", "x"}},
        {"c:x", PathComponents{"x"}},
        {"\\\\server\\share\\x", PathComponents{"x"}},
        {"//server/share/dir/x", PathComponents{"dir", "x"}},
        {"\\\\?\\C:\\x", PathComponents{"x"}},
        {"\\\\?\\UNC\\server\\share\\x", PathComponents{"x"}},
        {"\\\\.\\pipe\\x", PathComponents{"x"}},
        {"/", PathComponents{}},
        {"..", std::nullopt},
        {"../x", std::nullopt},
        {"..\\x", std::nullopt},
        {"a/../../x", std::nullopt},
        {"C:..\\x", std::nullopt},
        {"\\\\server\\share\\..\\x", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
        {"aux.txt", std::nullopt},
        {"dir/nul", std::nullopt},
        {"ab:c", std::nullopt},
        {"a:b", PathComponents{"b"}},  // a drive-relative name
        {"a/C:/b", std::nullopt},
        {"dir./x", std::nullopt},
        {"dir /x", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(entry_components(c.name), c.out) << c.name;
    }
}

// Device names are compared without regard to case, using the part before the first dot with its
// trailing spaces dropped: "con .txt" and "nul.tar.gz" are refused, "console" is not. COM and LPT
// count only with one digit from 1 to 9 or a superscript 1 to 3, so COM0 and COM10 pass.
TEST(ZipEntryPath, WindowsNameRules) {
    // Length is counted in UTF-16 units, not bytes: 253 letters and two accented ones are 257
    // bytes but 255 units, and pass. 254 letters and an emoji make 256 units and fail.
    const struct {
        std::string name;
        bool valid;
    } cases[] = {
        {"setup.exe", true},
        // Windows drops trailing dots and spaces.
        {"setup.exe.", false},
        {"setup.exe ", false},
        {"...", false},
        {"a. .", false},
        {" a", true},
        {".a", true},
        {"con", false},
        {"CON", false},
        {"Con.txt", false},
        {"con .txt", false},
        {"con..", false},
        {"con:stream", false},
        {"console", true},
        {"conin$", false},
        {"CONOUT$.log", false},
        {"clock$", false},
        {"prn", false},
        {"aux", false},
        {"nul.tar.gz", false},
        {"COM1", false},
        {"com9.txt", false},
        {"COM0", true},
        {"COM10", true},
        {"LPT\xC2\xB9", false},
        {"com\xC2\xB2.txt", false},
        {"COM\xC2\xB3", false},
        {"COM\xC2\xB4", true},  // acute accent, not a superscript digit
        {"LPT", true},
        {".con", true},  // the part before the first dot is empty
        {"a\"b", false},
        {"a<b", false},
        {"a>b", false},
        {"a|b", false},
        {"a?b", false},
        {"a*b", false},
        {"tab\there", false},
        {"del\x7f", false},
        {std::string(255, 'a'), true},
        {std::string(256, 'a'), false},
        // 255 UTF-16 units (two per emoji would make 256)
        {std::string(253, 'a') + "\xC3\xA9\xC3\xA9", true},
        {std::string(254, 'a') + "\xF0\x9F\x98\x80", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_windows_name(c.name), c.valid) << c.name;
}

// No value means the name is accepted, as with "a/../b/setup.exe", whose ".." stays inside.
TEST(ZipEntryPath, ARefusedNameSaysWhichPartBreaksWhichRule) {
    // A name of several parts is quoted whole and followed by the part at fault. The NUL case
    // gives its length explicitly, since a plain literal would end at the NUL; the message shows
    // that byte as "?".
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"setup.exe", std::nullopt},
        {"a/../b/setup.exe", std::nullopt},
        {"setup.exe.", "entry `setup.exe.` ends with a dot, which Windows strips"},
        {"app/setup.exe.", "entry `app/setup.exe.`: `setup.exe.` ends with a dot, which Windows strips"},
        {"tab\there", "entry `tab\there` holds the control character 0x09, which Windows names cannot hold"},
        {std::string(256, 'a'),
         "entry `" + std::string(256, 'a') + "` is longer than the 255 characters Windows allows"},
        {"a/../../b", "entry `a/../../b`: `..` leads out of the destination"},
        {std::string("a\0b", 3), "entry `a?b` holds a NUL byte"},
    };
    for (const auto& [name, fault] : cases) EXPECT_EQ(vantil::update::entry_path_fault(name), fault) << name;
}

}  // namespace
