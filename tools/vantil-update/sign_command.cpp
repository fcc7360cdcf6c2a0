// vantil-update sign: signs a package as the program checks it: pre-hashed, with the version in
// the trusted comment, so that the signature binds the package to one release.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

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

// Views the string's bytes without copying them, so the string must outlive the span. A temporary
// passed in lasts only to the end of the full expression, which covers a nested base64_encode
// call.
std::span<const unsigned char> bytes_of(const std::string& text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// Works from cheap checks to costly steps: arguments first, then the key and its password, then
// the package. The signature file is written only after the new signature has passed verification,
// so an earlier failure leaves the output path untouched.
CommandResult run(const ParsedArgs& args) {
    using update::ErrorKind;
    if (args.positional().size() != 1) return usage_problem("give exactly one PACKAGE");
    const auto key_path = args.value("--secret-key");
    if (!key_path) return usage_problem("--secret-key is required");
    const auto version_text = args.value("--version");
    if (!version_text) return usage_problem("--version is required");
    // Parsed once, here. The signed comment, the check and the JSON output all take
    // version->text(), so they can't disagree: "v1.4.0" is parsed as "1.4.0".
    const auto version = update::SemanticVersion::parse(update::strip_leading_v(*version_text));
    if (!version) return usage_problem("--version: " + version.error());
    const std::string comment = args.value("--comment").value_or("signature from vantil-update secret key");
    // The signature file is line-based, so a line break in the comment would push the lines after
    // it out of place.
    if (comment.find_first_of("\r\n") != std::string::npos) return usage_problem("--comment must be one line");
    const bool json = args.flag("--json");
    const std::string package_path = args.positional().front();
    // The suffix is added to the whole path, so "out/app.zip" gives "out/app.zip.minisig", next to
    // the package.
    const std::string output = args.value("--output").value_or(package_path + ".minisig");

    // The file name goes into a TAB-separated signed comment: a TAB or line break in it could
    // forge a field (a "version:" ahead of the real one) or break the signature file.
    const std::string file_name = utf8_file_name(package_path);
    if (file_name.find_first_of("\t\r\n") != std::string::npos)
        return command_error(ErrorKind::Io, "the package's file name holds a TAB or a line break; rename it first");

    const auto key_bytes = read_whole_file(*key_path);
    if (!key_bytes) return command_error(ErrorKind::Io, key_bytes.error());
    const auto key_file = SecretKeyFile::parse(std::string(key_bytes->begin(), key_bytes->end()));
    if (!key_file) return command_error(ErrorKind::Io, *key_path + ": " + key_file.error());
    // Stays empty for an unencrypted key: nobody is prompted, and --password-file is not looked
    // at.
    std::optional<std::string> password;
    if (key_file->encrypted()) {
        auto entered = obtain_password(args.value("--password-file"), "Password for " + *key_path + ": ");
        if (!entered) return command_error(ErrorKind::Io, entered.error());
        password = std::move(*entered);
    }
    const auto keys = key_file->open(password);
    if (!keys) return command_error(ErrorKind::Io, *key_path + ": " + keys.error());

    const auto package = map_whole_file(package_path);
    if (!package) return command_error(ErrorKind::Io, package.error());
    // Signing and the check below both use this one digest of the mapped bytes. The mapping must
    // stay alive until the check is done, because verify also takes the bytes themselves.
    const auto digest = update::blake2b_512(package->bytes());

    // Whole seconds since the Unix epoch.
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    // For example "timestamp:1700000000", "file:app.zip" and "version:1.4.0", joined by single
    // TABs. The file field holds the bare name, without the folder.
    const std::string trusted =
        "timestamp:" + std::to_string(now.count()) + "\tfile:" + file_name + "\tversion:" + version->text();
    const std::string signature_file = prehashed_signature_text(*keys, digest, trusted, comment);
    // Encodes the whole signature file, comments included, not just its signature line. This is
    // the form that the feed carries and that verify takes.
    const std::string signature_text = update::base64_encode(bytes_of(signature_file));

    // The program's own check, before anything is written: a signature that it would refuse
    // must never reach a feed.
    const std::string pubkey_text = update::base64_encode(bytes_of(public_key_file_text(*keys)));
    // Passes the version just signed and true for requiring a signed version, so a trusted comment
    // whose version can't be read back fails here. The public key is derived from the same key
    // pair, which also proves that the two halves match.
    if (const auto checked = update::PackageVerifier::verify(package->bytes(), signature_text, pubkey_text,
                                                             version->text(), true, digest);
        !checked)
        return command_error(checked.error());
    // The file gets the plain minisign text; the Base64 form is only printed.
    if (auto written = write_whole_file(output, bytes_of(signature_file)); !written)
        return command_error(ErrorKind::Io, written.error());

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

}  // namespace

// Each option string holds the name and, if it takes a value, a placeholder; "--json" has none and
// is read with flag(). The names must match those that run looks up. Required options are checked
// in run, not declared here.
Command sign_command() {
    return {.name = "sign",
            .summary = "sign a package for a release version (pre-hashed, version in the trusted comment)",
            .usage = kUsage,
            .options = {"--secret-key FILE", "--version V", "--password-file FILE", "--output FILE", "--comment TEXT",
                        "--json"},
            .alternatives = {},
            .run = run};
}

}  // namespace vantil::tool
