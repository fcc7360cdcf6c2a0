#include <gtest/gtest.h>

#include <string>

#include "os/native_text.hpp"
#include "update/install/installer_command.hpp"

namespace {

using namespace vantil::update;
using vantil::os::native_to_utf8;
using vantil::os::NativeString;
using vantil::os::utf8_to_native;

TEST(NsisEscaping, QuotesAndBackslashes) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"tab\there", "\"tab\there\""},
        {"/flag", "\"/flag\""},
        {"C:\\dir\\", "C:\\dir\\"},              // not enclosed: trailing backslash kept as is
        {"C:\\my dir\\", "\"C:\\my dir\\\\\""},  // enclosed: trailing backslash doubled
        {"a\\\\ b\\\\", "\"a\\\\ b\\\\\\\\\""},  // only the trailing run is doubled
        {"say\"hi", "say\\\"hi"},                // quote escaped, not enclosed
        {"say \"hi\"", "\"say \\\"hi\\\"\""},    // quote escaped inside an enclosed argument
        {"a\\\"b", "a\\\\\\\"b"},                // one backslash and a quote: three and the quote
        {"a\\\\\"b", "a\\\\\\\\\\\"b"},          // two backslashes and a quote: five and the quote
        {"a\\b", "a\\b"},                        // backslashes elsewhere unchanged
        {"--opt=x y", "\"--opt=x y\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escape_nsis_argument<char>(c.in), c.out) << c.in;
        // The same rules on UTF-16 code units.
        const std::u16string wide = vantil::os::utf8_to_utf16(c.in);
        EXPECT_EQ(vantil::os::utf16_to_utf8(escape_nsis_argument<char16_t>(wide)), c.out) << c.in;
    }
}

TEST(NsisEscaping, KeepsUnpairedSurrogates) {
    const std::u16string lone = {u'a', 0xD800, u' ', 0xDC00};
    const std::u16string expected = {u'"', u'a', 0xD800, u' ', 0xDC00, u'"'};
    EXPECT_EQ(escape_nsis_argument<char16_t>(lone), expected);
}

TEST(MsiPropertyEscaping, DoubledQuotes) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"", "\"\"\"\""},
        {"two words", "\"\"two words\"\""},
        {"--name=two words", "--name=\"\"two words\"\""},
        {"-x=1 2=3", "-x=\"\"1 2=3\"\""},      // split at the first "="
        {"say\"hi", "\"\"say\"\"\"\"hi\"\""},  // quote becomes four quotes, then enclosed
        {"--a=\"q\"", "--a=\"\"\"\"\"\"q\"\"\"\"\"\""},
        {"tab\tonly", "tab\tonly"},  // only space and quote count
        {"x=y z", "\"\"x=y z\"\""},  // "=" without a leading "-"
        {"-x y", "\"\"-x y\"\""},    // "-" without "="
    };
    for (const auto& c : cases) EXPECT_EQ(escape_msi_property_argument(c.in), c.out) << c.in;
}

InstallerCommandInputs inputs(InstallerKind kind, InstallMode mode, std::vector<std::string> start_args = {},
                              std::vector<std::string> installer_args = {}, bool relaunch = true) {
    InstallerCommandInputs in;
    in.kind = kind;
    in.installer_path = utf8_to_native(kind == InstallerKind::Msi ? "\"C:\\t\\Vantil Studio-2.7.0-installer.msi\""
                                                                  : "C:\\t\\Vantil Studio-2.7.0-installer.exe");
    in.install_mode = mode;
    in.start_args.push_back(utf8_to_native("C:\\Program Files\\Vantil Studio\\vantil.exe"));
    for (const auto& a : start_args) in.start_args.push_back(utf8_to_native(a));
    in.installer_args = std::move(installer_args);
    in.relaunch = relaunch;
    in.system_root = "C:\\Windows";
    return in;
}

TEST(InstallerCommand, NsisParameters) {
    const struct {
        const char* what;
        InstallerCommandInputs in;
        std::string parameters;
    } cases[] = {
        {"passive", inputs(InstallerKind::Nsis, InstallMode::Passive), "/P /UPDATE /R /ARGS"},
        {"quiet", inputs(InstallerKind::Nsis, InstallMode::Quiet), "/S /UPDATE /R /ARGS"},
        {"basic ui has no switch and no /R", inputs(InstallerKind::Nsis, InstallMode::BasicUi), "/UPDATE /ARGS"},
        {"no relaunch", inputs(InstallerKind::Nsis, InstallMode::Passive, {"x"}, {}, false), "/P /UPDATE"},
        {"start args escaped one by one", inputs(InstallerKind::Nsis, InstallMode::Passive, {"--a", "two words", ""}),
         "/P /UPDATE /R /ARGS --a \"two words\" \"\""},
        {"installer args last and unchanged",
         inputs(InstallerKind::Nsis, InstallMode::Passive, {"x"}, {"/D=C:\\a b", "/NCRC"}),
         "/P /UPDATE /R /ARGS x /D=C:\\a b /NCRC"},
    };
    for (const auto& c : cases) {
        const auto command = build_installer_command(c.in);
        EXPECT_EQ(native_to_utf8(command.program), "C:\\t\\Vantil Studio-2.7.0-installer.exe") << c.what;
        EXPECT_EQ(native_to_utf8(command.parameters), c.parameters) << c.what;
    }
}

TEST(InstallerCommand, MsiexecParameters) {
    const std::string path = "/i \"C:\\t\\Vantil Studio-2.7.0-installer.msi\"";
    const struct {
        const char* what;
        InstallerCommandInputs in;
        std::string parameters;
    } cases[] = {
        {"passive", inputs(InstallerKind::Msi, InstallMode::Passive),
         path + " /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\""},
        {"quiet", inputs(InstallerKind::Msi, InstallMode::Quiet),
         path + " /quiet /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\""},
        {"basic ui", inputs(InstallerKind::Msi, InstallMode::BasicUi),
         path + " /qb+ /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\""},
        {"no relaunch", inputs(InstallerKind::Msi, InstallMode::Passive, {"x"}, {}, false),
         path + " /passive /promptrestart"},
        {"installer args before the relaunch properties",
         inputs(InstallerKind::Msi, InstallMode::Passive, {"a", "two words", "--k=v w"}, {"INSTALLDIR=C:\\x"}),
         path + " /passive /promptrestart INSTALLDIR=C:\\x AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"a \"\"two words\"\" "
                "--k=\"\"v w\"\"\""},
    };
    for (const auto& c : cases) {
        const auto command = build_installer_command(c.in);
        EXPECT_EQ(native_to_utf8(command.program), "C:\\Windows\\System32\\msiexec.exe") << c.what;
        EXPECT_EQ(native_to_utf8(command.parameters), c.parameters) << c.what;
    }
}

TEST(InstallerCommand, MsiexecWithoutSystemRootIsSearchedFor) {
    auto in = inputs(InstallerKind::Msi, InstallMode::Passive);
    in.system_root.reset();
    EXPECT_EQ(native_to_utf8(build_installer_command(in).program), "msiexec.exe");
}

}  // namespace
