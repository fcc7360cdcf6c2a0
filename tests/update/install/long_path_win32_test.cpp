// The \\?\ form that extraction hands every absolute path to the system in. Wine accepts long
// classic paths too, so the form itself is what is checked here.
#include <gtest/gtest.h>

#include <string>

#include "os/native_text.hpp"
#include "update/install/long_path_win32.hpp"

namespace {

TEST(LongPathForm, AbsolutePathsTakeTheVerbatimForm) {
    const struct {
        std::wstring in;
        std::wstring out;
    } cases[] = {
        {L"C:\\Users\\me\\Temp\\x", L"\\\\?\\C:\\Users\\me\\Temp\\x"},
        {L"C:/Users/me//Temp/./x", L"\\\\?\\C:\\Users\\me\\Temp\\x"},
        {L"C:\\a\\b\\..\\c", L"\\\\?\\C:\\a\\c"},
        {L"C:\\", L"\\\\?\\C:\\"},
        {L"Z:\\work\\", L"\\\\?\\Z:\\work"},
        {L"\\\\server\\share\\dir\\x", L"\\\\?\\UNC\\server\\share\\dir\\x"},
        {L"\\\\?\\C:\\already", L"\\\\?\\C:\\already"},
        {L"\\\\.\\pipe\\x", L"\\\\.\\pipe\\x"},
        {L"relative\\x", L"relative\\x"},
        {L"C:relative", L"C:relative"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vantil::update::fs::long_path_form(c.in), c.out) << vantil::os::native_to_utf8(c.in);
    }
}

}  // namespace
