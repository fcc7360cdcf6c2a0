/*
 * Makes Ed25519 key pairs with libsodium, turns them into the texts of minisign's two key files
 * and reads the secret one back. Writing and reading share one 158-byte record whose offsets are
 * defined below. On writing, the checksum is computed over the clear record before the password is
 * applied; on reading, SecretKeyFile::parse checks only the outer form, and open removes the
 * password before it checks the contents. The functions that draw random bytes or derive keys call
 * sodium_ready first.
 */
#include "minisign_keys.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "update/signature/base64.hpp"
#include "update/signature/minisign_text.hpp"
#include "update/signature/sodium_runtime.hpp"

namespace vantil::tool {
namespace {

// Layout of the secret key record (158 bytes), as minisign stores it.
constexpr std::size_t kSigAlg = 0;      // "Ed"
constexpr std::size_t kKdfAlg = 2;      // "Sc" (scrypt) or two zero bytes (no password)
constexpr std::size_t kChkAlg = 4;      // "B2" (BLAKE2b-256 checksum)
constexpr std::size_t kSalt = 6;        // 32 bytes
constexpr std::size_t kOpsLimit = 38;   // 8 bytes, little-endian
constexpr std::size_t kMemLimit = 46;   // 8 bytes, little-endian
constexpr std::size_t kKeyId = 54;      // from here on encrypted: key id (8),
constexpr std::size_t kSecretKey = 62;  // secret key (64),
constexpr std::size_t kChecksum = 126;  // checksum (32)
constexpr std::size_t kRecordSize = 158;
// 158 - 54 = 104 bytes: key id (8), secret key (64) and checksum (32). All that comes before them
// has to stay readable, since it tells how to decrypt the rest.
constexpr std::size_t kEncryptedSize = kRecordSize - kKeyId;

constexpr std::string_view kSecretComment = "untrusted comment: minisign encrypted secret key";
constexpr std::string_view kClearComment = "untrusted comment: minisign secret key, not encrypted";

// Works by shifts, so the stored order does not depend on the machine: 0x0102 becomes 02 01
// followed by six zero bytes.
void store_le64(unsigned char* at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}
// The inverse of store_le64. It starts at the highest byte, at[7], and moves the value up by eight
// bits for each further one.
std::uint64_t load_le64(const unsigned char* at) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | at[i];
    return value;
}

// BLAKE2b-256 over the signature algorithm, the key id and the secret key.
std::array<unsigned char, 32> checksum(const std::array<unsigned char, kRecordSize>& record) {
    // Covers 2 + 8 + 64 = 74 bytes. The salt, the limits and the derivation tag are left out, so a
    // key has the same checksum with a password and without. The key id and the secret key have to
    // be in the clear when this is called.
    std::array<unsigned char, 32> out{};
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, out.size());
    crypto_generichash_update(&state, record.data() + kSigAlg, 2);
    crypto_generichash_update(&state, record.data() + kKeyId, 8);
    crypto_generichash_update(&state, record.data() + kSecretKey, 64);
    crypto_generichash_final(&state, out.data(), out.size());
    return out;
}

// XORs the encrypted part with the scrypt stream of the password; the same call decrypts.
bool apply_password(std::array<unsigned char, kRecordSize>& record, const std::string& password) {
    // Salt and limits come from the record itself, so they have to be in place before the call,
    // and a file is opened with the limits it was written with. On false the record is unchanged.
    std::array<unsigned char, kEncryptedSize> stream{};
    const auto ops = load_le64(record.data() + kOpsLimit);
    const auto mem = load_le64(record.data() + kMemLimit);
    if (crypto_pwhash_scryptsalsa208sha256(stream.data(), stream.size(), password.data(), password.size(),
                                           record.data() + kSalt, ops, static_cast<std::size_t>(mem)) != 0)
        return false;
    for (std::size_t i = 0; i < kEncryptedSize; ++i) record[kKeyId + i] ^= stream[i];
    // The stream XORed with the stored file yields the secret key, so it must not linger in
    // memory.
    sodium_memzero(stream.data(), stream.size());
    return true;
}

}  // namespace

MinisignKeyPair MinisignKeyPair::generate() {
    (void)update::sodium_ready();
    MinisignKeyPair keys;
    // libsodium wants a place for the public key, but the copy is dropped: the secret key holds it
    // already, and public_key() takes it from there.
    std::array<unsigned char, 32> pk{};
    crypto_sign_keypair(pk.data(), keys.secret_key.data());
    // The id is random and not computed from the key, so it has to be stored along with both
    // halves.
    randombytes_buf(keys.key_id.data(), keys.key_id.size());
    return keys;
}

std::array<unsigned char, 32> MinisignKeyPair::public_key() const {
    std::array<unsigned char, 32> pk{};
    // Bytes 0 to 31 are the seed, bytes 32 to 63 the public key.
    std::copy_n(secret_key.begin() + 32, 32, pk.begin());
    return pk;
}

std::string key_id_hex(const std::array<unsigned char, 8>& key_id) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Counts down from the last byte, testing before the decrement because the index is unsigned.
    // The bytes 01 02 03 04 05 06 07 08 give "0807060504030201".
    for (std::size_t i = key_id.size(); i-- > 0;) {
        out += kDigits[key_id[i] >> 4];
        out += kDigits[key_id[i] & 0xF];
    }
    return out;
}

std::string public_key_file_text(const MinisignKeyPair& keys) {
    std::vector<unsigned char> record = {'E', 'd'};
    // Stored in the order of the array; only the hex text in the comment line is reversed.
    record.insert(record.end(), keys.key_id.begin(), keys.key_id.end());
    const auto pk = keys.public_key();
    record.insert(record.end(), pk.begin(), pk.end());
    return "untrusted comment: minisign public key " + key_id_hex(keys.key_id) + "\n" + update::base64_encode(record) +
           "\n";
}

std::string secret_key_file_text(const MinisignKeyPair& keys, const std::optional<std::string>& password) {
    (void)update::sodium_ready();
    // Starts as zeros, and without a password the derivation tag, salt and limits stay so. Those
    // two zero tag bytes are what parse takes for "not encrypted".
    std::array<unsigned char, kRecordSize> record{};
    std::memcpy(record.data() + kSigAlg, "Ed", 2);
    std::memcpy(record.data() + kChkAlg, "B2", 2);
    std::copy(keys.key_id.begin(), keys.key_id.end(), record.begin() + kKeyId);
    std::copy(keys.secret_key.begin(), keys.secret_key.end(), record.begin() + kSecretKey);
    // Has to come before the encryption: the checksum is encrypted with the rest, and open
    // compares it after decrypting.
    const auto sum = checksum(record);
    std::copy(sum.begin(), sum.end(), record.begin() + kChecksum);
    if (password) {
        std::memcpy(record.data() + kKdfAlg, "Sc", 2);
        // A new salt for each file, so the same password does not give the same stream twice.
        randombytes_buf(record.data() + kSalt, 32);
        store_le64(record.data() + kOpsLimit, crypto_pwhash_scryptsalsa208sha256_OPSLIMIT_SENSITIVE);
        store_le64(record.data() + kMemLimit, crypto_pwhash_scryptsalsa208sha256_MEMLIMIT_SENSITIVE);
        // Only fails when the limits cannot be met (out of memory): then nothing may be written
        // in the clear under the encrypted label.
        if (!apply_password(record, *password)) return {};
    }
    // The comment line is for human readers. Whether the key is encrypted is read from the record,
    // never from this line.
    std::string text(password ? kSecretComment : kClearComment);
    text += "\n" + update::base64_encode(record) + "\n";
    sodium_memzero(record.data(), record.size());
    return text;
}

std::expected<SecretKeyFile, std::string> SecretKeyFile::parse(std::string_view file_text) {
    const auto lines = update::minisign_lines(file_text, 2);
    if (lines.size() < 2) return std::unexpected("not a minisign secret key file (it needs two lines)");
    const auto record = update::base64_decode_line(lines[1]);
    // The exact size is a condition for the copy below, which goes into an array of fixed length.
    if (!record || record->size() != kRecordSize)
        return std::unexpected("not a minisign secret key file (line 2 is not a 158-byte Base64 record)");
    SecretKeyFile file;
    std::copy(record->begin(), record->end(), file.record_.begin());
    const auto tag = [&](std::size_t at) {
        return std::string_view(reinterpret_cast<const char*>(&file.record_[at]), 2);
    };
    if (tag(kSigAlg) != "Ed") return std::unexpected("unsupported signature algorithm in the secret key");
    if (tag(kChkAlg) != "B2") return std::unexpected("unsupported checksum algorithm in the secret key");
    // The zero tag is compared with an explicit length of 2; built from the bare literal, the view
    // would end at the first zero byte and be empty.
    if (tag(kKdfAlg) == "Sc") {
        file.encrypted_ = true;
    } else if (tag(kKdfAlg) != std::string_view("\0\0", 2)) {
        return std::unexpected("unsupported key derivation algorithm in the secret key");
    }
    // An encrypted record is kept as it was read, and no password has been tried yet.
    return file;
}

std::expected<MinisignKeyPair, std::string> SecretKeyFile::open(const std::optional<std::string>& password) const {
    (void)update::sodium_ready();
    // Works on a copy, so the object stays encrypted and open can be called again with another
    // password. For a key that is not encrypted, a given password is ignored.
    auto record = record_;
    if (encrypted_) {
        if (!password) return std::unexpected("the secret key is encrypted: a password is needed");
        if (!apply_password(record, *password))
            return std::unexpected("cannot derive the key from the password (out of memory?)");
    }
    const auto sum = checksum(record);
    const bool all_zero = std::all_of(record.begin() + kChecksum, record.end(), [](unsigned char b) { return b == 0; });
    // minisign leaves the checksum of a key without password zero; any other value must match.
    const bool matches = sodium_memcmp(sum.data(), record.data() + kChecksum, sum.size()) == 0;
    // The XOR itself cannot fail; a wrong password only yields garbage, and the checksum is what
    // shows it. The exception for a zero checksum is therefore confined to keys without a
    // password.
    if (!matches && (encrypted_ || !all_zero)) {
        sodium_memzero(record.data(), record.size());
        return std::unexpected(encrypted_ ? "wrong password for this secret key"
                                          : "the secret key is damaged (its checksum does not match)");
    }
    MinisignKeyPair keys;
    std::copy_n(record.begin() + kKeyId, 8, keys.key_id.begin());
    std::copy_n(record.begin() + kSecretKey, 64, keys.secret_key.begin());
    sodium_memzero(record.data(), record.size());
    // The public half is stored inside the secret key; a record whose halves disagree would sign
    // with a key nobody can verify.
    std::array<unsigned char, 32> derived{};
    std::array<unsigned char, 64> rebuilt{};
    // Computes the public key anew from the seed, the first 32 bytes of the secret key. For a key
    // whose checksum was left zero, this is the one check on its contents.
    crypto_sign_seed_keypair(derived.data(), rebuilt.data(), keys.secret_key.data());
    sodium_memzero(rebuilt.data(), rebuilt.size());
    if (derived != keys.public_key())
        return std::unexpected("the secret key is damaged (its public half does not match)");
    return keys;
}

}  // namespace vantil::tool
