// The installer command lines against the real CommandLineToArgvW (Wine's under the test runner,
// which follows the Windows rules): what msiexec's LAUNCHAPPARGS and our NSIS script hand the
// program splits into exactly its arguments, and the model the portable tests use agrees.
#include <windows.h>
// shellapi.h needs the definitions of windows.h.
#include <shellapi.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "os/native_text.hpp"
#include "support/command_line_models.hpp"
#include "update/install/installer_command.hpp"

namespace {

using namespace vantil::update;
namespace model = vantil::test_models;

// The first token of a command line is split by the simpler rules for a program name, where a
// backslash does not escape a quote. The made-up "x.exe" takes that place, so the text under test
// is read by the argument rules, and the result starts at index 1.
std::vector<std::wstring> real_argv_after_program(const std::wstring& arguments) {
    const std::wstring line = L"x.exe " + arguments;
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> out;
    // On failure argv is null and the result is an empty list. The strings are copied out here
    // because they live in the one block that LocalFree releases, and LocalFree accepts null.
    for (int i = 1; argv && i < count; ++i) out.emplace_back(argv[i]);
    LocalFree(argv);
    return out;
}

std::vector<std::wstring> random_args(std::mt19937& random) {
    static const std::vector<std::wstring> pieces = {L"a",
                                                     L" ",
                                                     L"\t",
                                                     L"\"",
                                                     L"\\",
                                                     L"/",
                                                     L"S",
                                                     L"=",
                                                     L"-",
                                                     L"\u00e9",
                                                     L"\"\"",
                                                     L"\\\\",
                                                     std::wstring(1, wchar_t(0xD800))};
    std::vector<std::wstring> args(random() % 5);
    for (auto& arg : args) {
        // Zero to seven pieces, so empty arguments turn up too, and they must survive as arguments
        // of their own.
        for (std::size_t n = random() % 8; n > 0; --n) arg += pieces[random() % pieces.size()];
    }
    return args;
}

InstallerCommandInputs inputs(InstallerKind kind, const std::vector<std::wstring>& args) {
    InstallerCommandInputs in;
    in.kind = kind;
    in.installer_path = kind == InstallerKind::Msi ? L"\"C:\\t\\setup.msi\"" : L"C:\\t\\setup.exe";
    // The first start argument is the program's own path, which the builder leaves out of the
    // relaunch text. The tests therefore compare with args alone.
    in.start_args.push_back(L"C:\\p\\vantil-studio.exe");
    in.start_args.insert(in.start_args.end(), args.begin(), args.end());
    return in;
}

TEST(InstallerCommandWindows, RelaunchArgumentsSplitBackByCommandLineToArgvW) {
    // A fixed seed gives the same lists on every run, so a failure can be repeated.
    std::mt19937 random(122026);
    for (int round = 0; round < 3000; ++round) {
        const auto args = random_args(random);
        const auto msi = build_installer_command(inputs(InstallerKind::Msi, args));
        ASSERT_TRUE(msi.has_value());
        const auto value = model::msiexec_property<wchar_t>(msi->parameters, "LAUNCHAPPARGS");
        ASSERT_TRUE(value.has_value()) << vantil::os::native_to_utf8(msi->parameters);
        std::vector<std::wstring> as_text;  // the property is text: unpaired surrogates become U+FFFD
        for (const auto& a : args) as_text.push_back(vantil::os::utf8_to_native(vantil::os::native_to_utf8(a)));
        ASSERT_EQ(real_argv_after_program(*value), as_text) << vantil::os::native_to_utf8(*value);

        const auto nsis = build_installer_command(inputs(InstallerKind::Nsis, args));
        // The builder refuses lists from which the installer stub would take a switch, so there is
        // nothing to split. Length is not the cause here: four arguments of at most 14 units stay
        // far below the stub's limit even when escaped.
        if (!nsis) continue;
        const auto tail = model::script_relaunch_text<wchar_t>(nsis->parameters);
        ASSERT_TRUE(tail.has_value());
        // Compared with args and not as_text: this line stays in native units, so an unpaired
        // surrogate must come back unchanged.
        ASSERT_EQ(real_argv_after_program(*tail), args) << vantil::os::native_to_utf8(*tail);
    }
}

// The lines here are raw text rather than the builder's output, so unclosed quotes and odd runs of
// backslashes, which escaping would not produce, are compared as well.
TEST(InstallerCommandWindows, TheArgumentModelSplitsAsCommandLineToArgvW) {
    std::mt19937 random(2112);
    static const std::wstring alphabet = L"a \t\"\\";
    for (int round = 0; round < 20000; ++round) {
        std::wstring line;
        // At most 11 characters from an alphabet of five, which keeps quotes, backslashes and
        // blanks close together. A length of zero is included: both sides must then give no
        // arguments.
        for (std::size_t n = random() % 12; n > 0; --n) line += alphabet[random() % alphabet.size()];
        ASSERT_EQ(model::argv_after_program<wchar_t>(line), real_argv_after_program(line))
            << vantil::os::native_to_utf8(line);
    }
}

}  // namespace
