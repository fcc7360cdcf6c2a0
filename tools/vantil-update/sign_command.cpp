// vantil-update sign: signs a package as the program checks it: pre-hashed, with the version in
// the trusted comment, so that the signature binds the package to one release.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "arg_parser.hpp"
#include "arguments.hpp"
#include "commands.hpp"
#include "file_io.hpp"
#include "file_name.hpp"
#include "minisign_keys.hpp"
#include "minisign_signer.hpp"
#include "output.hpp"
#include "password.hpp"
#include "update/semantic_version.hpp"
#include "update/signature/base64.hpp"
#include "update/signature/blake2b.hpp"
#include "update/signature/package_verifier.hpp"

namespace vantil::tool {
namespace {

constexpr const char* kUsage =
    "usage: vantil-update sign --secret-key FILE --version V [--password-file FILE] [--output FILE]\n"
    "                          [--comment TEXT] [--json] PACKAGE\n"
    "  --secret-key FILE     a minisign secret key (from vantil-update keygen or minisign -G)\n"
    "  --version V           the release version the package belongs to (a leading \"v\" is dropped)\n"
    "  --password-file FILE  the key's password is the first line of FILE (\"-\": standard input); without\n"
    "                        it an encrypted key's password is asked for on the terminal, or read as one\n"
    "                        line of standard input\n"
    "  --output FILE         where the signature goes (default PACKAGE.minisig)\n"
    "  --comment TEXT        the untrusted comment (default \"signature from vantil-update secret key\")\n"
    "  --json                print one JSON object instead of text\n"
    "The trusted comment holds \"timestamp:\", \"file:\" and \"version:\" fields, separated by TABs.\n"
    "Prints the Base64 text of the signature, the value of the feed's \"signature\".\n";

int fail(const std::string& message, bool json) {
    return report_error(update::UpdateError::of(update::ErrorKind::Io, message), json);
}

std::span<const unsigned char> bytes_of(const std::string& text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

}  // namespace

int run_sign(const Args& raw_args) {
    const auto args = parse_args(raw_args, {{"--secret-key", true},
                                            {"--version", true},
                                            {"--password-file", true},
                                            {"--output", true},
                                            {"--comment", true},
                                            {"--json"},
                                            {"--help"}});
    if (!args) return usage_error(args.error(), kUsage);
    if (args->flag("--help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args->positional().size() != 1) return usage_error("give exactly one PACKAGE", kUsage);
    const auto key_path = args->value("--secret-key");
    if (!key_path) return usage_error("--secret-key is required", kUsage);
    const auto version_text = args->value("--version");
    if (!version_text) return usage_error("--version is required", kUsage);
    const auto version = update::SemanticVersion::parse(update::strip_leading_v(*version_text));
    if (!version) return usage_error("--version: " + version.error(), kUsage);
    const std::string comment = args->value("--comment").value_or("signature from vantil-update secret key");
    if (comment.find_first_of("\r\n") != std::string::npos) return usage_error("--comment must be one line", kUsage);
    const bool json = args->flag("--json");
    const std::string package_path = args->positional().front();
    const std::string output = args->value("--output").value_or(package_path + ".minisig");

    // The file name goes into a TAB-separated signed comment: a TAB or line break in it could
    // forge a field (a "version:" ahead of the real one) or break the signature file.
    const std::string file_name = utf8_file_name(package_path);
    if (file_name.find_first_of("\t\r\n") != std::string::npos)
        return fail("the package's file name holds a TAB or a line break; rename it first", json);

    const auto key_bytes = read_whole_file(*key_path);
    if (!key_bytes) return fail(key_bytes.error(), json);
    const auto key_file = SecretKeyFile::parse(std::string(key_bytes->begin(), key_bytes->end()));
    if (!key_file) return fail(*key_path + ": " + key_file.error(), json);
    std::optional<std::string> password;
    if (key_file->encrypted()) {
        auto entered = obtain_password(args->value("--password-file"), "Password for " + *key_path + ": ");
        if (!entered) return fail(entered.error(), json);
        password = std::move(*entered);
    }
    const auto keys = key_file->open(password);
    if (!keys) return fail(*key_path + ": " + keys.error(), json);

    const auto package = map_whole_file(package_path);
    if (!package) return fail(package.error(), json);
    const auto digest = update::blake2b_512(package->bytes());

    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    const std::string trusted =
        "timestamp:" + std::to_string(now.count()) + "\tfile:" + file_name + "\tversion:" + version->text();
    const std::string signature_file = prehashed_signature_text(*keys, digest, trusted, comment);
    const std::string signature_text = update::base64_encode(bytes_of(signature_file));

    // The program's own check, before anything is written: a signature that it would refuse
    // must never reach a feed.
    const std::string pubkey_text = update::base64_encode(bytes_of(public_key_file_text(*keys)));
    if (const auto checked = update::PackageVerifier::verify(package->bytes(), signature_text, pubkey_text,
                                                             version->text(), true, digest);
        !checked)
        return report_error(checked.error(), json);
    if (auto written = write_whole_file(output, bytes_of(signature_file)); !written) return fail(written.error(), json);

    if (json) {
        print_json({{"ok", true},
                    {"signature_file", output},
                    {"key_id", key_id_hex(keys->key_id)},
                    {"version", version->text()},
                    {"trusted_comment", trusted},
                    {"signature", signature_text}});
    } else {
        std::printf("signature: %s\nkey id: %s\ntrusted comment: %s\nsignature text (the feed's \"signature\"): %s\n",
                    output.c_str(), key_id_hex(keys->key_id).c_str(), trusted.c_str(), signature_text.c_str());
    }
    return 0;
}

}  // namespace vantil::tool
