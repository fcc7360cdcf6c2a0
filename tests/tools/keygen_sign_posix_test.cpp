// vantil-update keygen and sign against the real minisign: each reads the other's keys, and
// minisign accepts the signatures the tool makes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/scratch_dir.hpp"
#include "support/test_paths.hpp"
#include "support/tool_run.hpp"
#include "update/signature/base64.hpp"

namespace fs = std::filesystem;
using vantil::test::json_of;
using vantil::test::run_program;
using vantil::test::run_tool;
using vantil::test::ToolRun;
using vantil::test::write_text;

namespace {

// minisign with standard input from a file (its password prompt reads it).
ToolRun minisign(const std::vector<std::string>& args, const fs::path& input = "/dev/null") {
    // The shell splits the line, so each argument is quoted to keep the space in the package name.
    // An argument must not itself contain a single quote.
    std::string line = "minisign";
    for (const auto& arg : args) line += " '" + arg + "'";
    // The output goes beside the input, so the input has to lie in a writable directory, and each
    // call replaces the output of the one before.
    const auto out = input.parent_path() / "minisign.out";
    // Both streams end up in `out` and `err` stays empty, which is why failures below print `out`.
    line += " <'" + input.string() + "' >'" + out.string() + "' 2>&1";
    const int status = std::system(line.c_str());
    ToolRun run;
    // std::system returns a wait status and not the exit code; a shell that did not exit normally
    // is reported as -1.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = vantil::test::read_text(out);
    return run;
}

// The name contains a space on purpose, as it has to pass through the shell and the trusted
// comment. The bytes depend only on their position, so every run signs the same package: byte 1 is
// 131, and byte 512 is 0 ^ 1 = 1.
std::string package(const fs::path& dir) {
    const auto path = dir / "Vantil Studio-2.7.0-setup.exe";
    std::string bytes(300000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) ^ (i >> 9));
    write_text(path, bytes);
    return path.string();
}

// What minisign -Vm says about a package signed by the tool, and that the tool's own verify
// accepts it with the version required.
void expect_accepted(const fs::path& dir, const std::string& pkg, const std::string& pub, const std::string& sig) {
    // Checking a signature needs no password, so standard input is the empty file.
    const auto checked = minisign({"-Vm", pkg, "-p", pub, "-x", sig}, dir / "empty");
    EXPECT_EQ(checked.exit_code, 0) << checked.out;
    EXPECT_NE(checked.out.find("Trusted comment: timestamp:"), std::string::npos) << checked.out;
    // The fields are separated by TABs and the line ends right after the version, so an extra
    // field at the end would be noticed.
    EXPECT_NE(checked.out.find("\tfile:Vantil Studio-2.7.0-setup.exe\tversion:2.7.0\n"), std::string::npos)
        << checked.out;
    const auto verified = run_tool({"verify", "--pubkey-file", pub, "--signature-file", sig, "--version", "2.7.0",
                                    "--require-signed-version", pkg});
    EXPECT_EQ(verified.exit_code, 0) << verified.err;
}

}  // namespace

TEST(KeygenSign, MinisignUsesTheToolsKeysAndAcceptsItsSignatures) {
    // Both forms of secret key go through the same steps; only the password option and minisign's
    // standard input differ.
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "unencrypted");
        const vantil::test::ScratchDir scratch(encrypted ? "tool-keys-encrypted" : "tool-keys-clear");
        const auto& dir = scratch.path();
        write_text(dir / "password", "correct horse\n");
        write_text(dir / "empty", "");
        const auto pub = (dir / "key.pub").string();
        const auto sec = (dir / "key.sec").string();
        std::vector<std::string> args = {"keygen", "--public-key", pub, "--secret-key", sec, "--json"};
        if (encrypted) {
            args.insert(args.end(), {"--password-file", (dir / "password").string()});
        } else {
            args.push_back("--unencrypted");
        }
        const auto made = run_tool(args);
        ASSERT_EQ(made.exit_code, 0) << made.err;
        const auto out = json_of(made);
        EXPECT_EQ(out["encrypted"], encrypted);
        const std::string pub_text = vantil::test::read_text(pub);
        // rfind with position 0 is a test for a prefix: the file must begin with the comment that
        // names the key ID from the JSON.
        EXPECT_EQ(
            pub_text.rfind("untrusted comment: minisign public key " + out["key_id"].get<std::string>() + "\n", 0), 0u)
            << pub_text;
        // The JSON holds the whole key file in base64, comment line included, and not just the key
        // line.
        EXPECT_EQ(out["pubkey"], vantil::update::base64_encode(vantil::test::read_file(pub)));
        struct stat info {};
        ASSERT_EQ(::stat(sec.c_str(), &info), 0);
        // The mask drops the file type bits. The secret key must be readable and writable by its
        // owner alone.
        EXPECT_EQ(info.st_mode & 0777, 0600u);

        // minisign signs with the tool's secret key (reading the password from standard input).
        const auto pkg = package(dir);
        const auto by_minisign = minisign({"-S", "-s", sec, "-m", pkg, "-x", (dir / "m.minisig").string()},
                                          encrypted ? dir / "password" : dir / "empty");
        ASSERT_EQ(by_minisign.exit_code, 0) << by_minisign.out;
        EXPECT_EQ(minisign({"-Vm", pkg, "-p", pub, "-x", (dir / "m.minisig").string()}, dir / "empty").exit_code, 0);

        // The tool signs with its own key; minisign checks the result.
        std::vector<std::string> sign = {"sign", "--secret-key", sec, "--version", "v2.7.0", pkg};
        if (encrypted) sign.insert(sign.end(), {"--password-file", (dir / "password").string()});
        const auto signed_run = run_tool(sign);
        ASSERT_EQ(signed_run.exit_code, 0) << signed_run.err;
        // No --output was given, so the signature has to be at the default place, the package's
        // path with `.minisig` added.
        expect_accepted(dir, pkg, pub, pkg + ".minisig");
    }
}

TEST(KeygenSign, SignsWithMinisignsKeys) {
    const vantil::test::ScratchDir scratch("minisign-keys");
    const auto& dir = scratch.path();
    write_text(dir / "password", "pa55 word\n");
    // When minisign makes a key it asks for the password twice, so this file needs two lines; the
    // tool reads the one-line file.
    write_text(dir / "password-twice", "pa55 word\npa55 word\n");
    write_text(dir / "wrong", "pa55 w0rd\n");
    write_text(dir / "empty", "");
    const auto pkg = package(dir);
    const auto clear_pub = (dir / "clear.pub").string();
    const auto clear_sec = (dir / "clear.key").string();
    // -W makes a key without a password, so the empty input is enough here and the tool needs no
    // password option.
    ASSERT_EQ(minisign({"-G", "-W", "-p", clear_pub, "-s", clear_sec}, dir / "empty").exit_code, 0);
    const auto clear = run_tool(
        {"sign", "--secret-key", clear_sec, "--version", "2.7.0", "--output", (dir / "clear.minisig").string(), pkg});
    ASSERT_EQ(clear.exit_code, 0) << clear.err;
    EXPECT_NE(clear.out.find("signature text (the feed's \"signature\"): "), std::string::npos) << clear.out;
    expect_accepted(dir, pkg, clear_pub, (dir / "clear.minisig").string());

    const auto pub = (dir / "locked.pub").string();
    const auto sec = (dir / "locked.key").string();
    ASSERT_EQ(minisign({"-G", "-p", pub, "-s", sec}, dir / "password-twice").exit_code, 0);
    const auto sig = (dir / "locked.minisig").string();
    // The wrong password goes first and uses the same output path as the good run, so the check
    // that no file exists comes before one is made.
    const auto wrong = run_tool({"sign", "--secret-key", sec, "--version", "2.7.0", "--password-file",
                                 (dir / "wrong").string(), "--output", sig, "--json", pkg});
    EXPECT_EQ(wrong.exit_code, 1);
    EXPECT_EQ(json_of(wrong)["message"], sec + ": wrong password for this secret key");
    EXPECT_FALSE(fs::exists(sig));
    const auto right = run_tool({"sign", "--secret-key", sec, "--version", "2.7.0", "--password-file",
                                 (dir / "password").string(), "--output", sig, "--json", pkg});
    ASSERT_EQ(right.exit_code, 0) << right.err;
    const auto out = json_of(right);
    // As with the public key, the JSON carries the complete signature file in base64, the form the
    // feed expects.
    EXPECT_EQ(out["signature"], vantil::update::base64_encode(vantil::test::read_file(sig)));
    EXPECT_EQ(out["version"], "2.7.0");
    expect_accepted(dir, pkg, pub, sig);
}

// Fields of the trusted comment are split at TABs, so this name would read as `file:setup.exe`,
// `version:9.9.9`, `version:2.7.0`, with the false version ahead of the real one. Signing must
// refuse it and leave no signature behind.
TEST(KeygenSign, RefusesNamesThatWouldForgeAField) {
    const vantil::test::ScratchDir scratch("forged-name");
    const auto& dir = scratch.path();
    const auto sec = (dir / "key.sec").string();
    ASSERT_EQ(run_tool({"keygen", "--unencrypted", "--public-key", (dir / "key.pub").string(), "--secret-key", sec})
                  .exit_code,
              0);
    const auto forged = dir / "setup.exe\tversion:9.9.9";
    write_text(forged, "MZ");
    const auto run = run_tool({"sign", "--secret-key", sec, "--version", "2.7.0", forged.string()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("TAB"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(forged.string() + ".minisig"));
}
