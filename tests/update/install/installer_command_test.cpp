#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "os/native_text.hpp"
#include "support/command_line_models.hpp"
#include "update/install/installer_command.hpp"

namespace {

using namespace vantil::update;
using vantil::os::native_to_utf8;
using vantil::os::NativeString;
using vantil::os::utf8_to_native;
namespace model = vantil::test_models;
using Char = NativeString::value_type;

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
        {"-x=1 2=3", "-x=\"\"1 2=3\"\""},    // split at the first "="
        {"say\"hi", "\"\"say\\\"\"hi\"\""},  // a quote takes a backslash; quoted, then doubled
        {"--a=\"q\"", "--a=\"\"\\\"\"q\\\"\"\"\""},
        {"tab\tonly", "\"\"tab\tonly\"\""},          // a tab separates arguments too
        {"C:\\my dir\\", "\"\"C:\\my dir\\\\\"\""},  // backslashes before the closing quote doubled
        {"a\\\"b c", "\"\"a\\\\\\\"\"b c\"\""},      // n backslashes and a quote: 2n+1 and the quote
        {"-a b=c d", "\"\"-a b=c d\"\""},            // a name with a space is quoted with its value
        {"x=y z", "\"\"x=y z\"\""},                  // "=" without a leading "-"
        {"-x y", "\"\"-x y\"\""},                    // "-" without "="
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
        // Before "/ARGS", so that the script does not hand them to the program; "/D=" takes the rest
        // of the line, so it goes last (and the installer cuts it off the line itself).
        {"installer args before /ARGS and unchanged, an install folder last",
         inputs(InstallerKind::Nsis, InstallMode::Passive, {"x"}, {"/D=C:\\a b", "/NCRC"}),
         "/P /UPDATE /R /NCRC /ARGS x /D=C:\\a b"},
        {"installer args without relaunch", inputs(InstallerKind::Nsis, InstallMode::BasicUi, {"x"}, {"/NCRC"}, false),
         "/UPDATE /NCRC"},
    };
    for (const auto& c : cases) {
        const auto command = build_installer_command(c.in);
        ASSERT_TRUE(command.has_value()) << c.what << ": " << command.error().message;
        EXPECT_EQ(native_to_utf8(command->program), "C:\\t\\Vantil Studio-2.7.0-installer.exe") << c.what;
        EXPECT_EQ(native_to_utf8(command->parameters), c.parameters) << c.what;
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
        {"a trailing backslash and a tab", inputs(InstallerKind::Msi, InstallMode::Passive, {"C:\\my dir\\", "a\tb"}),
         path + " /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"\"C:\\my dir\\\\\"\" \"\"a\tb\"\"\""},
    };
    for (const auto& c : cases) {
        const auto command = build_installer_command(c.in);
        ASSERT_TRUE(command.has_value()) << c.what << ": " << command.error().message;
        EXPECT_EQ(native_to_utf8(command->program), "C:\\Windows\\System32\\msiexec.exe") << c.what;
        EXPECT_EQ(native_to_utf8(command->parameters), c.parameters) << c.what;
    }
}

TEST(InstallerCommand, MsiexecWithoutSystemRootIsSearchedFor) {
    auto in = inputs(InstallerKind::Msi, InstallMode::Passive);
    in.system_root.reset();
    EXPECT_EQ(native_to_utf8(build_installer_command(in)->program), "msiexec.exe");
}

// What the real installers would make of a command line, by the models of tests/support: the
// NSIS stub must act on no switch inside the relaunch part and our script must hand the program
// exactly its arguments; msiexec's LAUNCHAPPARGS must split into exactly the arguments.
model::NsisReadBack<Char> nsis_read_back(const InstallerCommand& command) {
    return model::nsis_read_back<Char>(command.parameters, command.program.size() + 3);
}

std::optional<std::vector<NativeString>> msi_read_back(const InstallerCommand& command) {
    return model::msi_read_back<Char>(command.parameters);
}

std::vector<NativeString> natives(const std::vector<std::string>& args) {
    std::vector<NativeString> out;
    for (const auto& a : args) out.push_back(utf8_to_native(a));
    return out;
}

TEST(InstallerCommand, NsisStartArgumentsThatTheStubWouldTakeAsSwitchesAreRefused) {
    const std::vector<std::string> refused[] = {
        {"/S x"},             // "/S" and a space right after the opening quote: silent
        {"x\" /S y"},         // the stub's quoted token ends at the escaped quote
        {"x\" /D=C:\\evil"},  // the install folder, and the line cut off there
        {"/NCRC y"},          // no integrity check
        {"a", "b\"/S c"},     // a switch right after the stub's closing quote
    };
    for (const auto& args : refused) {
        const auto command = build_installer_command(inputs(InstallerKind::Nsis, InstallMode::Passive, args));
        ASSERT_FALSE(command.has_value()) << args.back();
        EXPECT_EQ(command.error().kind, ErrorKind::Io);
        EXPECT_EQ(command.error().message, kStartArgumentSwitchText);
    }
    // The same texts are harmless where the stub reads them whole, and come back unchanged.
    const std::vector<std::string> carried[] = {
        {"/S"},   {"/NCRC"}, {"/D=C:\\x"},     {"a /S b"}, {"say \"hi\""}, {"x\"/S"}, {"C:\\my dir\\", "next"},
        {"a\tb"}, {"/S\t"},  {"--flag=a b\\"}, {""},       {"a\\\\\"b c"},
    };
    for (const auto& args : carried) {
        const auto command = build_installer_command(inputs(InstallerKind::Nsis, InstallMode::Passive, args));
        ASSERT_TRUE(command.has_value()) << args.front() << ": " << command.error().message;
        const auto back = nsis_read_back(*command);
        EXPECT_TRUE(back.stub_took_nothing) << native_to_utf8(command->parameters);
        EXPECT_EQ(back.args, natives(args)) << native_to_utf8(command->parameters);
    }
}

TEST(InstallerCommand, NsisLineLongerThanTheStubReadsIsRefused) {
    // The program token is the quoted installer path and a space; the stub keeps 1023 units.
    auto in = inputs(InstallerKind::Nsis, InstallMode::Passive);
    const std::size_t fixed = in.installer_path.size() + 3 + std::string("/P /UPDATE /R /ARGS ").size();
    in.start_args.push_back(utf8_to_native(std::string(1023 - fixed, 'a')));
    EXPECT_TRUE(build_installer_command(in).has_value());
    in.start_args.back() += Char('a');  // cut off right there, "/Sx" would end as "/S": refused at any length
    const auto refused = build_installer_command(in);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, kNsisLineTooLongText);
}

// Random argument lists over the characters that matter to the three readers.
std::vector<std::string> random_args(std::mt19937& random) {
    static const std::vector<std::string> pieces = {"a",  " ", "\t", "\"",    "\\",       "/",    "S",   "NCRC",
                                                    "D=", "=", "-",  "/ARGS", "\xC3\xA9", "\"\"", "\\\\"};
    std::vector<std::string> args(random() % 5);
    for (auto& arg : args) {
        for (std::size_t n = random() % 8; n > 0; --n) arg += pieces[random() % pieces.size()];
    }
    return args;
}

TEST(InstallerCommand, EveryArgumentListComesBackOrIsRefused) {
    std::mt19937 random(20261221);
    std::size_t nsis_refused = 0;
    for (int round = 0; round < 20000; ++round) {
        const auto args = random_args(random);
        const auto nsis = build_installer_command(inputs(InstallerKind::Nsis, InstallMode::Passive, args));
        if (nsis) {
            const auto back = nsis_read_back(*nsis);
            ASSERT_TRUE(back.stub_took_nothing) << native_to_utf8(nsis->parameters);
            ASSERT_EQ(back.args, natives(args)) << native_to_utf8(nsis->parameters);
        } else {
            ++nsis_refused;
            // Refused only when the stub would really have taken a switch from them.
            InstallerCommand unchecked{utf8_to_native("C:\\t\\Vantil Studio-2.7.0-installer.exe"),
                                       utf8_to_native("/P /UPDATE /R /ARGS")};
            for (const auto& arg : args) {
                unchecked.parameters += Char(' ');
                unchecked.parameters += escape_nsis_argument<Char>(utf8_to_native(arg));
            }
            ASSERT_FALSE(nsis_read_back(unchecked).stub_took_nothing) << native_to_utf8(unchecked.parameters);
        }
        const auto msi = build_installer_command(inputs(InstallerKind::Msi, InstallMode::Passive, args));
        ASSERT_TRUE(msi.has_value());
        ASSERT_EQ(msi_read_back(*msi), std::optional(natives(args))) << native_to_utf8(msi->parameters);
    }
    EXPECT_GT(nsis_refused, 0u);  // the lists do reach the refusal
}

}  // namespace
