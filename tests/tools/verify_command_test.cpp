// The maker's `vantil-update verify`, run as a child process the way a maker runs it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "os/native_text.hpp"
#include "support/program_run.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_paths.hpp"
#include "support/tool_run.hpp"

namespace fs = std::filesystem;
using vantil::test::fixture;

namespace {

using vantil::test::ToolRun;

// Starts the tool's `verify` command with different arguments and checks its exit code, standard
// output and standard error. The outcomes fall into three codes: 0 for a verified package or a
// help request, 1 for a refused or unreadable input, 2 for bad usage. Most tests go through this
// helper, which puts the command name in front of the arguments, while the test for non-ANSI file
// names builds its own native argument list. Inputs come from the minisign fixtures, either as
// file paths or as text placed directly on the command line.
ToolRun verify(std::vector<std::string> args) {
    args.insert(args.begin(), "verify");
    return vantil::test::run_tool(args);
}

// For the options that take a file, and for the package itself.
std::string path(const std::string& name) {
    return fixture("minisign/" + name).string();
}
// For `--pubkey` and `--signature`, which take the content itself instead of a file name.
std::string text(const std::string& name) {
    return vantil::test::read_text(fixture("minisign/" + name));
}

}  // namespace

TEST(VerifyCommand, VerifiesWithTextsOrMinisignFiles) {
    // The table varies one thing at a time: how key and signature are passed, the signature
    // format, whether a version is given or signed, and a package of no bytes. The empty package
    // also runs with `--require-signed-version`, so its signature has to carry a version even
    // though no `--version` is given to compare it with.
    const struct {
        std::string label;
        std::vector<std::string> args;
    } cases[] = {
        {"Base64 texts",
         {"--pubkey", text("key-a.pub.b64"), "--signature", text("prehashed.minisig.b64"), "--version", "2.7.0",
          path("package.bin")}},
        {"minisign files",
         {"--pubkey-file", path("key-a.pub"), "--signature-file", path("prehashed.minisig"), "--version", "2.7.0",
          path("package.bin")}},
        {"legacy signature",
         {"--pubkey-file", path("key-a.pub"), "--signature-file", path("legacy.minisig"), path("package.bin")}},
        {"no version given, none signed",
         {"--pubkey-file", path("key-a.pub"), "--signature-file", path("no-version.minisig"), path("package.bin")}},
        {"empty package",
         {"--pubkey-file", path("key-a.pub"), "--signature-file", path("empty-package.minisig"),
          "--require-signed-version", path("empty.bin")}},
    };
    for (const auto& c : cases) {
        const ToolRun run = verify(c.args);
        EXPECT_EQ(run.exit_code, 0) << c.label << ": " << run.err;
        // The whole output is compared, so an extra line or a missing newline fails the case.
        EXPECT_EQ(run.out, "verified\n") << c.label;
    }
    const ToolRun json = verify({"--json", "--pubkey-file", path("key-a.pub"), "--signature-file",
                                 path("prehashed.minisig"), path("package.bin")});
    EXPECT_EQ(json.exit_code, 0) << json.err;
    // Comparing parsed JSON leaves spacing and key order free, but an additional field would still
    // fail.
    EXPECT_EQ(nlohmann::json::parse(json.out), nlohmann::json({{"ok", true}}));
}

TEST(VerifyCommand, ReportsEachRefusal) {
    // an altered copy of the package, beside the tool's outputs
    const fs::path altered = vantil::test::build("verify-tool-runs/altered-package.bin");
    // An ofstream doesn't create missing folders; without this the write would fail silently and
    // the altered package would not exist.
    fs::create_directories(altered.parent_path());
    auto bytes = vantil::test::read_file(fixture("minisign/package.bin"));
    // Flips a single bit of the eighth byte. The length stays the same, so only the content can
    // make the signature fail.
    bytes[7] ^= 0x20;
    {
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file before the tool reads it.
        std::ofstream(altered, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::vector<std::string> key = {"--pubkey-file", path("key-a.pub")};
    // Puts the key option in front of a case's own arguments. `rest` is taken by value, so `key`
    // stays unchanged for the next case.
    const auto with_key = [&](std::vector<std::string> rest) {
        rest.insert(rest.begin(), key.begin(), key.end());
        return rest;
    };
    // `line` is the full text on standard error without `--json`, and `json` the object on
    // standard output with it. Signature failures carry a reason, shown in parentheses in the
    // plain line; for the other kinds it is a JSON null. In the Base64 case `AAB=` stands for two
    // bytes, so the last two bits of its third symbol must be zero. `B` has the value 1, which
    // sets one of them, hence symbol 66 (the character code of `B`) at offset 2.
    const struct {
        std::string label;
        std::vector<std::string> args;
        std::string line;  // on standard error
        nlohmann::json json;
    } cases[] = {
        {"altered package",
         with_key({"--signature-file", path("prehashed.minisig"), altered.string()}),
         "error: Signature (InvalidSignature): The signature verification failed\n",
         {{"ok", false},
          {"kind", "Signature"},
          {"reason", "InvalidSignature"},
          {"message", "The signature verification failed"}}},
        {"another key's signature",
         with_key({"--signature-file", path("other-key.minisig"), path("package.bin")}),
         "error: Signature (UnexpectedKeyId): The signature was created with a different key than the one provided\n",
         {{"ok", false},
          {"kind", "Signature"},
          {"reason", "UnexpectedKeyId"},
          {"message", "The signature was created with a different key than the one provided"}}},
        {"another release offered",
         with_key({"--signature-file", path("prehashed.minisig"), "--version", "2.6.9", path("package.bin")}),
         "error: SignedVersionMismatch: The update was signed for version v2.7.0 but the update endpoint announced "
         "version 2.6.9. The endpoint response may have been tampered with to force installing a different release.\n",
         {{"ok", false},
          {"kind", "SignedVersionMismatch"},
          {"reason", nullptr},
          {"message",
           "The update was signed for version v2.7.0 but the update endpoint announced version 2.6.9. The "
           "endpoint response may have been tampered with to force installing a different release."}}},
        {"version required, none signed",
         with_key({"--signature-file", path("no-version.minisig"), "--version", "2.7.0", "--require-signed-version",
                   path("package.bin")}),
         "error: SignedVersionMissing: The update signature does not specify the version it was signed for, which "
         "`requireSignedVersion` requires. Re-sign and re-publish this release, or disable `requireSignedVersion`.\n",
         {{"ok", false},
          {"kind", "SignedVersionMissing"},
          {"reason", nullptr},
          {"message",
           "The update signature does not specify the version it was signed for, which "
           "`requireSignedVersion` requires. Re-sign and re-publish this release, or disable "
           "`requireSignedVersion`."}}},
        {"signature text not Base64",
         with_key({"--signature", "AAB=", path("package.bin")}),
         "error: Base64: Invalid last symbol 66, offset 2.\n",
         {{"ok", false}, {"kind", "Base64"}, {"reason", nullptr}, {"message", "Invalid last symbol 66, offset 2."}}},
    };
    // Each refusal runs twice, plain and then with `--json`, to show that both forms report the
    // same outcome with the same exit code.
    for (const auto& c : cases) {
        const ToolRun plain = verify(c.args);
        EXPECT_EQ(plain.exit_code, 1) << c.label;
        // Standard output stays empty on a plain refusal, so a script reading it can't mistake an
        // error for a result.
        EXPECT_EQ(plain.out, "") << c.label;
        EXPECT_EQ(plain.err, c.line) << c.label;

        auto json_args = c.args;
        json_args.insert(json_args.begin(), "--json");
        const ToolRun json = verify(json_args);
        EXPECT_EQ(json.exit_code, 1) << c.label;
        EXPECT_EQ(nlohmann::json::parse(json.out), c.json) << c.label;
    }
}

TEST(VerifyCommand, UnreadableFilesAreIoErrors) {
    // A path that the tests don't create. Each run below puts it in place of one input, in the
    // order key, signature, package.
    const std::string missing = vantil::test::build("verify-tool-runs/no-such-file").string();
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--pubkey-file", missing, "--signature-file", path("prehashed.minisig"), path("package.bin")},
             {"--pubkey-file", path("key-a.pub"), "--signature-file", missing, path("package.bin")},
             {"--pubkey-file", path("key-a.pub"), "--signature-file", path("prehashed.minisig"), missing}}) {
        const ToolRun run = verify(args);
        EXPECT_EQ(run.exit_code, 1);
        // The kind at the start and the file name are checked, while the rest of the message stays
        // open because the wording may come from the system.
        EXPECT_TRUE(run.err.starts_with("error: Io: ")) << run.err;
        EXPECT_NE(run.err.find("no-such-file"), std::string::npos) << run.err;
    }
}

TEST(VerifyCommand, BadUsageExitsWithTwoAndTheUsageLine) {
    const std::string key = path("key-a.pub");
    const std::string sig = path("prehashed.minisig");
    const std::string pkg = path("package.bin");
    // In order: no arguments, no key, no signature, two forms of the key, two forms of the
    // signature, no package, two packages, an unknown option, `--version` without its value, and a
    // value for `--json`, which takes none. The key, signature and package used are good ones, so
    // only the shape of the command line can be at fault.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--signature-file", sig, pkg},
        {"--pubkey-file", key, pkg},
        {"--pubkey-file", key, "--pubkey", "AAAA", "--signature-file", sig, pkg},
        {"--pubkey-file", key, "--signature-file", sig, "--signature", "AAAA", pkg},
        {"--pubkey-file", key, "--signature-file", sig},
        {"--pubkey-file", key, "--signature-file", sig, pkg, pkg},
        {"--pubkey-file", key, "--signature-file", sig, "--prehashed", pkg},
        {"--pubkey-file", key, "--signature-file", sig, pkg, "--version"},
        {"--pubkey-file", key, "--signature-file", sig, "--json=yes", pkg},
    };
    for (const auto& args : cases) {
        const ToolRun run = verify(args);
        // Code 2 keeps a mistyped command apart from a refused package, which gives 1.
        EXPECT_EQ(run.exit_code, 2) << testing::PrintToString(args);
        EXPECT_NE(run.err.find("usage: vantil-update verify"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // Help that was asked for is a success and goes to standard output; the same usage line after
    // a mistake goes to standard error.
    const ToolRun help = verify({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("usage: vantil-update verify"), std::string::npos);
}

// File names outside any ANSI code page reach the files they name (the wide command line on
// Windows), and a missing one is named correctly in the error.
TEST(VerifyCommand, FileNamesOutsideTheAnsiCodePage) {
    using vantil::os::native_to_utf8;
    using vantil::os::utf8_to_native;
    const vantil::test::ScratchDir scratch("verify-tool-runs");
    // The path is built from native text, because on Windows a narrow string would be converted
    // through the ANSI code page and lose these characters.
    const fs::path dir = scratch.path() / fs::path(utf8_to_native("ключ 日本"));
    fs::create_directories(dir);
    // Copies a fixture under a new name and returns the full path as UTF-8, ready for `run` below.
    // By default copy_file fails if the target exists, so each target name is used once.
    const auto copy = [&](const std::string& from, const std::string& to) {
        const fs::path target = dir / fs::path(utf8_to_native(to));
        fs::copy_file(fixture("minisign/" + from), target);
        return native_to_utf8(target.native());
    };
    const std::string key = copy("key-a.pub", "clé ✓.pub");
    const std::string signature = copy("prehashed.minisig", "подпись.minisig");
    const std::string package = copy("package.bin", "pâquet 日本.bin");
    // Converts each UTF-8 argument to the platform's native text and passes the list on in that
    // form, so the names reach the child process without a detour through a code page.
    const auto run = [](const std::vector<std::string>& args) {
        vantil::os::NativeArgs native = {utf8_to_native("verify")};
        for (const auto& a : args) native.push_back(utf8_to_native(a));
        return vantil::test::run_native(vantil::test::tool(), native);
    };
    const auto verified = run({"--pubkey-file", key, "--signature-file", signature, package});
    EXPECT_EQ(verified.exit_code, 0) << verified.err;
    EXPECT_EQ(verified.out, "verified\n");

    // Nothing was copied to this name, while the key and signature are the ones that just
    // verified. The package is therefore the only input that can fail.
    const std::string missing = native_to_utf8((dir / fs::path(utf8_to_native("нет.bin"))).native());
    const auto refused = run({"--pubkey-file", key, "--signature-file", signature, missing});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_TRUE(refused.err.starts_with("error: Io: ")) << refused.err;
    // The whole path has to come back as UTF-8, so a replaced or dropped character fails the
    // check.
    EXPECT_NE(refused.err.find(missing), std::string::npos) << refused.err;
}
