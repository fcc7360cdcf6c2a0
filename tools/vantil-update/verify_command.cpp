// vantil-update verify: checks a package exactly as the program does before installing it.
#include <cstdio>
#include <optional>
#include <string>

#include "arg_parser.hpp"
#include "commands.hpp"
#include "file_io.hpp"
#include "output.hpp"
#include "update/signature/base64.hpp"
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

// A text given directly, or a file whose whole contents are Base64-encoded as the packaging
// step does before the text reaches the settings or the feed.
std::expected<std::string, update::UpdateError> text_or_file(const ParsedArgs& args, const std::string& text_option,
                                                             const std::string& file_option) {
    if (auto text = args.value(text_option)) return *text;
    const auto bytes = read_whole_file(*args.value(file_option));
    if (!bytes) return std::unexpected(update::UpdateError::of(update::ErrorKind::Io, bytes.error()));
    return update::base64_encode(*bytes);
}

}  // namespace

int run_verify(const Args& raw_args) {
    const auto args = parse_args(raw_args, {{"--pubkey", true},
                                            {"--pubkey-file", true},
                                            {"--signature", true},
                                            {"--signature-file", true},
                                            {"--version", true},
                                            {"--require-signed-version"},
                                            {"--json"},
                                            {"--help"}});
    if (!args) return usage_error(args.error(), kUsage);
    if (args->flag("--help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const auto exactly_one = [&](const char* a, const char* b) { return args->flag(a) != args->flag(b); };
    if (!exactly_one("--pubkey", "--pubkey-file")) return usage_error("give one of --pubkey and --pubkey-file", kUsage);
    if (!exactly_one("--signature", "--signature-file"))
        return usage_error("give one of --signature and --signature-file", kUsage);
    if (args->positional().size() != 1) return usage_error("give exactly one PACKAGE", kUsage);
    const bool json = args->flag("--json");

    const auto key_text = text_or_file(*args, "--pubkey", "--pubkey-file");
    if (!key_text) return report_error(key_text.error(), json);
    const auto signature_text = text_or_file(*args, "--signature", "--signature-file");
    if (!signature_text) return report_error(signature_text.error(), json);
    // Held once, whole, as the program holds a downloaded package.
    const auto package = map_whole_file(args->positional().front());
    if (!package) return report_error(update::UpdateError::of(update::ErrorKind::Io, package.error()), json);

    const std::optional<std::string> version = args->value("--version");
    const auto verified = update::PackageVerifier::verify(
        package->bytes(), *signature_text, *key_text, version ? std::optional<std::string_view>(*version) : std::nullopt,
        args->flag("--require-signed-version"));
    if (!verified) return report_error(verified.error(), json);
    if (json) {
        print_json({{"ok", true}});
    } else {
        std::fputs("verified\n", stdout);
    }
    return 0;
}

}  // namespace vantil::tool
