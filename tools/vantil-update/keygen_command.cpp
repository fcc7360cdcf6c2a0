// vantil-update keygen: makes a signing key pair in minisign's formats. The public key file (as
// Base64) is what a build compiles in; the secret key signs releases.
#include <cstdio>
#include <filesystem>
#include <string>

#include "arguments.hpp"
#include "commands.hpp"
#include "file_io.hpp"
#include "minisign_keys.hpp"
#include "os/excerpt.hpp"
#include "output.hpp"
#include "password.hpp"
#include "secret_file.hpp"
#include "update/signature/base64.hpp"

namespace vantil::tool {
namespace {

constexpr const char* kUsage =
    "usage: vantil-update keygen [--public-key FILE] [--secret-key FILE] [--unencrypted | --password-file FILE]\n"
    "                            [--force] [--json]\n"
    "  --public-key FILE     where the public key goes (default minisign.pub)\n"
    "  --secret-key FILE     where the secret key goes (default minisign.key), readable by its owner only\n"
    "  --unencrypted         store the secret key without a password\n"
    "  --password-file FILE  the password is the first line of FILE (\"-\": standard input); without it the\n"
    "                        password is asked for on the terminal, or read as one line of standard input\n"
    "  --force               replace existing key files\n"
    "  --json                print one JSON object instead of text\n"
    "Prints the key id and the Base64 text of the public key, the value of VANTIL_UPDATE_PUBKEY.\n";

// The order matters: arguments, existing files and the password are all settled before a key is
// generated, and both file texts exist in memory before the first write. A refusal in those stages
// therefore leaves the disk as it was.
CommandResult run(const ParsedArgs& args) {
    using update::ErrorKind;
    if (!args.positional().empty())
        return usage_problem("unexpected argument " + os::excerpt(args.positional().front()));
    if (args.flag("--unencrypted") && args.flag("--password-file"))
        return usage_problem("--unencrypted and --password-file exclude each other");
    const bool json = args.flag("--json");
    const bool force = args.flag("--force");
    const std::string public_path = args.value("--public-key").value_or("minisign.pub");
    const std::string secret_path = args.value("--secret-key").value_or("minisign.key");
    // Made absolute first, so that "minisign.key" and the full path of the same file compare
    // equal. With one path for both, the public key written last would replace the secret key.
    if (std::filesystem::absolute(argument_path(public_path)) == std::filesystem::absolute(argument_path(secret_path)))
        return usage_problem("the public and the secret key need two different files");
    // Both paths are looked at before the password is asked for, so a refusal costs no typing and
    // no key derivation. The same flag is handed to write_secret_file further down.
    if (!force) {
        for (const auto& path : {public_path, secret_path}) {
            if (std::filesystem::exists(argument_path(path)))
                return command_error(ErrorKind::Io, path + " exists already; give --force to replace it");
        }
    }

    // Stays empty only with --unencrypted. From here on its having a value is what means
    // "encrypted": for the record's format, for the JSON field and for the printed text.
    std::optional<std::string> password;
    if (!args.flag("--unencrypted")) {
        auto entered = obtain_password(args.value("--password-file"), "Password for the new secret key: ");
        if (!entered) return command_error(ErrorKind::Io, entered.error());
        // An empty password would still count as a password below and give a file labelled
        // encrypted, so leaving the key open has to be asked for by its own flag.
        if (entered->empty())
            return command_error(ErrorKind::Io,
                                 "the password is empty; give --unencrypted for a secret key without one");
        // Asked twice only when somebody types it, since a typing error would lock the key for
        // good. A password from a file or a pipe is taken as it comes.
        if (!args.flag("--password-file") && stdin_is_terminal()) {
            const auto again = ask_password("The same password again: ");
            if (!again) return command_error(ErrorKind::Io, again.error());
            if (*again != *entered) return command_error(ErrorKind::Io, "the two passwords differ");
        }
        // Moved only after the comparison above, which still needs the entered text.
        password = std::move(*entered);
        // Goes to stderr, so that stdout carries nothing but the result.
        if (!json) std::fputs("deriving the encryption key from the password...\n", stderr);
    }

    const auto keys = MinisignKeyPair::generate();
    const std::string secret_text = secret_key_file_text(keys, password);
    // Empty text is how secret_key_file_text reports a failed derivation. Nothing has been written
    // at this point.
    if (secret_text.empty())
        return command_error(ErrorKind::Io, "cannot derive the encryption key from the password (out of memory?)");
    const std::string public_text = public_key_file_text(keys);
    // The secret key first: a public key without its secret half would be worse than nothing.
    if (auto written = write_secret_file(argument_path(secret_path), secret_text, force); !written)
        return command_error(ErrorKind::Io, written.error());
    // The bytes of the whole public key file, its comment line included. They are both written to
    // disk and encoded below, so the printed value is Base64 around a text that itself holds a
    // Base64 line.
    const std::span<const unsigned char> public_bytes(reinterpret_cast<const unsigned char*>(public_text.data()),
                                                      public_text.size());
    if (auto written = write_whole_file(public_path, public_bytes); !written)
        return command_error(ErrorKind::Io, written.error());

    const std::string id = key_id_hex(keys.key_id);
    const std::string pubkey = update::base64_encode(public_bytes);
    if (json) {
        // The paths are reported as they were given or defaulted, not in the absolute form used
        // for the comparison.
        print_json({{"ok", true},
                    {"key_id", id},
                    {"public_key_file", public_path},
                    {"secret_key_file", secret_path},
                    {"encrypted", password.has_value()},
                    {"pubkey", pubkey}});
    } else {
        std::printf("key id: %s\npublic key: %s\nsecret key: %s (%s)\nVANTIL_UPDATE_PUBKEY: %s\n", id.c_str(),
                    public_path.c_str(), secret_path.c_str(),
                    password ? "encrypted with the password" : "not encrypted", pubkey.c_str());
    }
    return 0;
}

}  // namespace

Command keygen_command() {
    return {.name = "keygen",
            .summary = "make a signing key pair in minisign's formats",
            .usage = kUsage,
            .options = {"--public-key FILE", "--secret-key FILE", "--unencrypted", "--password-file FILE", "--force",
                        "--json"},
            .alternatives = {},
            .run = run};
}

}  // namespace vantil::tool
