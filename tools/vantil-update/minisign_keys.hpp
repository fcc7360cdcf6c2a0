#pragma once
// minisign's key files as the maker's tool writes and reads them. The public key file is what
// the program compiles in (Base64 of the whole file); the secret key file holds the Ed25519
// secret key, encrypted with a key derived from a password by scrypt unless made without one.
#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vantil::tool {

struct MinisignKeyPair {
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, 64> secret_key{};  // libsodium layout: seed, then the public key

    static MinisignKeyPair generate();
    [[nodiscard]] std::array<unsigned char, 32> public_key() const;
};

// The key id as minisign prints it: 16 upper-case hex digits of the id read little-endian.
[[nodiscard]] std::string key_id_hex(const std::array<unsigned char, 8>& key_id);

// "untrusted comment: minisign public key ID\n" and the Base64 of the 42-byte record.
[[nodiscard]] std::string public_key_file_text(const MinisignKeyPair& keys);

// The secret key file; with a password the key is encrypted as minisign encrypts it
// (scrypt with its "sensitive" limits, then XOR), without one it is stored in the clear.
[[nodiscard]] std::string secret_key_file_text(const MinisignKeyPair& keys, const std::optional<std::string>& password);

// A secret key file, read in two steps: whether it needs a password, then the key itself.
class SecretKeyFile {
  public:
    // A failure describes what is wrong with the file.
    static std::expected<SecretKeyFile, std::string> parse(std::string_view file_text);
    [[nodiscard]] bool encrypted() const { return encrypted_; }
    // A wrong password gives "wrong password for this secret key".
    [[nodiscard]] std::expected<MinisignKeyPair, std::string> open(const std::optional<std::string>& password) const;

  private:
    std::array<unsigned char, 158> record_{};
    bool encrypted_ = false;
};

}  // namespace vantil::tool
