// vantil-update verify: checks a package exactly as the program does before installing it.
#include <cstdio>
#include <optional>
#include <string>

#include "commands.hpp"
#include "file_io.hpp"
#include "output.hpp"
#include "update/signature/package_verifier.hpp"

namespace vantil::tool {
namespace {

constexpr const char* kUsage =
    "usage: vantil-update verify (--pubkey TEXT | --pubkey-file FILE) (--signature TEXT | --signature-file FILE)\n"
    "                            [--version V] [--require-signed-version] [--json] PACKAGE\n"
    "  --pubkey TEXT          the public key as the settings carry it (Base64 of the .pub file)\n"
    "  --pubkey-file FILE     a minisign .pub file\n"
    "  --signature TEXT       the signature as the feed carries it (Base64 of the .minisig file)\n"
    "  --signature-file FILE  a minisign .minisig file\n"
    "  --version V            the version the feed offers; checked against the signed version\n"
    "  --require-signed-version  refuse a signature that names no version\n"
    "  --json                 print one JSON object instead of text\n";

// Settles the key and signature texts before opening the package, so a bad argument is reported
// without touching a large file. The exit code is 0 only when verification succeeds.
CommandResult run(const ParsedArgs& args) {
    if (args.positional().size() != 1) return usage_problem("give exactly one PACKAGE");
    const auto key_text = public_key_text(args);
    if (!key_text) return std::unexpected(key_text.error());
    const auto signature_text = text_or_file(args, "--signature", "--signature-file");
    if (!signature_text) return std::unexpected(signature_text.error());
    // Held once, whole, as the program holds a downloaded package.
    const auto package = map_whole_file(args.positional().front());
    if (!package) return command_error(update::ErrorKind::Io, package.error());

    const std::optional<std::string> version = args.value("--version");
    // The first * unwraps the successful result, the second the text inside it, which must be
    // present by now. Without --version, nullopt is passed rather than an empty string, so "no
    // version given" stays distinct from a version. The string_view points into the local version,
    // which outlives the call. Unlike sign, no ready-made digest is passed.
    const auto verified = update::PackageVerifier::verify(
        package->bytes(), **signature_text, **key_text,
        version ? std::optional<std::string_view>(*version) : std::nullopt, args.flag("--require-signed-version"));
    if (!verified) return command_error(verified.error());
    if (args.flag("--json")) {
        print_json({{"ok", true}});
    } else {
        std::fputs("verified\n", stdout);
    }
    return 0;
}

}  // namespace

// The alternatives pair up options that supply the same input, as text or as a file: one pair for
// the public key, one for the signature. Their names must match those that run passes to
// text_or_file, and the option list must name them too.
Command verify_command() {
    return {.name = "verify",
            .summary = "check a package against a minisign key and signature",
            .usage = kUsage,
            .options = {"--pubkey TEXT", "--pubkey-file FILE", "--signature TEXT", "--signature-file FILE",
                        "--version V", "--require-signed-version", "--json"},
            .alternatives = {public_key_options(true), {"--signature", "--signature-file", true}},
            .run = run};
}

}  // namespace vantil::tool
