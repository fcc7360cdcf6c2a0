// The minisign signature text: no crash; the Base64 layer changes nothing about the verdict;
// an accepted signature written out again reads back as the same record.
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "os/native_text.hpp"
#include "update/signature/base64.hpp"
#include "update/signature/minisign_signature.hpp"

using namespace vantil;

namespace {

bool same(const update::MinisignSignature& a, const update::MinisignSignature& b) {
    return a.trusted_comment == b.trusted_comment && a.key_id == b.key_id && a.signature == b.signature &&
           a.global_signature == b.global_signature && a.prehashed == b.prehashed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text_of(data, size);
    // As received from the feed: the Base64 text itself.
    (void)update::MinisignSignature::decode(text);

    const auto signature = update::MinisignSignature::parse(text);
    if (os::is_valid_utf8(text)) {
        const auto wrapped = update::MinisignSignature::decode(update::base64_encode(fuzz::bytes_of(data, size)));
        fuzz::require(wrapped.has_value() == signature.has_value(), "decode(Base64(text)) and parse(text) agree", text);
        if (signature) {
            fuzz::require(same(*wrapped, *signature), "the same record either way");
        } else {
            fuzz::require(wrapped.error() == signature.error(), "the same refusal either way",
                          signature.error().message);
        }
    }
    if (!signature) return 0;
    // The comment line ends in CR LF: the reader drops one CR before the LF, so a comment that
    // itself ends in CR survives.
    std::vector<unsigned char> record = {'E', static_cast<unsigned char>(signature->prehashed ? 'D' : 'd')};
    record.insert(record.end(), signature->key_id.begin(), signature->key_id.end());
    record.insert(record.end(), signature->signature.begin(), signature->signature.end());
    const std::string rewritten = "untrusted comment: rewritten\n" + update::base64_encode(record) + "\n" +
                                  std::string(update::MinisignSignature::kTrustedCommentPrefix) +
                                  signature->trusted_comment + "\r\n" +
                                  update::base64_encode(signature->global_signature) + "\n";
    const auto again = update::MinisignSignature::parse(rewritten);
    fuzz::require(again && same(*again, *signature), "an accepted signature written out again reads back", rewritten);
    return 0;
}
