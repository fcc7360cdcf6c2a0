// Strict Base64: no crash; every accepted text is the one encoding of its bytes; the line
// decoder accepts exactly what the text decoder accepts; every encoding decodes back.
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "update/signature/base64.hpp"

using namespace vantil;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text_of(data, size);
    const auto decoded = update::base64_decode(text);
    const auto line = update::base64_decode_line(text);
    fuzz::require(decoded.has_value() == line.has_value(), "line and text decoders agree", text);
    if (decoded) {
        fuzz::require(update::base64_encode(*decoded) == text, "an accepted text is the canonical encoding", text);
        fuzz::require(*line == *decoded, "line and text decoders give the same bytes", text);
    } else {
        fuzz::require(!decoded.error().empty(), "a refusal has a message");
    }
    const std::string encoded = update::base64_encode(fuzz::bytes_of(data, size));
    const auto back = update::base64_decode(encoded);
    fuzz::require(back && std::equal(back->begin(), back->end(), data, data + size) && back->size() == size,
                  "every encoding decodes back", encoded);
    return 0;
}
