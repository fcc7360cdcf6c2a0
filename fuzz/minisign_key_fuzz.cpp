// The minisign public-key text: no crash; the Base64 layer changes nothing about the verdict;
// an accepted key written out again reads back as the same key.
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "os/native_text.hpp"
#include "update/signature/base64.hpp"
#include "update/signature/minisign_public_key.hpp"

using namespace vantil;

// Sends the input to the key reader by two paths, as raw text to parse and wrapped in Base64 to
// decode, and compares the outcomes; an accepted key is then rebuilt from its fields and parsed
// again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text_of(data, size);
    // As configured: the Base64 text itself.
    (void)update::MinisignPublicKey::decode(text);

    const auto key = update::MinisignPublicKey::parse(text);
    // Agreement is asked only of valid UTF-8; other bytes still go through parse and, if accepted,
    // the rewrite below.
    if (os::is_valid_utf8(text)) {
        const auto wrapped = update::MinisignPublicKey::decode(update::base64_encode(fuzz::bytes_of(data, size)));
        fuzz::require(wrapped.has_value() == key.has_value(), "decode(Base64(text)) and parse(text) agree", text);
        // The check above aborts on a mismatch, so wrapped holds a value here and an error in the
        // else branch.
        if (key) {
            fuzz::require(wrapped->key_id == key->key_id && wrapped->key == key->key, "the same key either way");
        } else {
            fuzz::require(wrapped.error() == key.error(), "the same refusal either way", key.error().message);
        }
    }
    if (!key) return 0;
    // Algorithm, key id, key, with nothing between them: parse must find them in this order again.
    std::vector<unsigned char> record(key->algorithm.begin(), key->algorithm.end());
    record.insert(record.end(), key->key_id.begin(), key->key_id.end());
    record.insert(record.end(), key->key.begin(), key->key.end());
    // The input's own comment line is dropped for a fixed one, so only the three key fields have
    // to survive.
    const std::string rewritten = "untrusted comment: rewritten\n" + update::base64_encode(record) + "\n";
    const auto again = update::MinisignPublicKey::parse(rewritten);
    fuzz::require(again && again->algorithm == key->algorithm && again->key_id == key->key_id && again->key == key->key,
                  "an accepted key written out again reads back", rewritten);
    return 0;
}
