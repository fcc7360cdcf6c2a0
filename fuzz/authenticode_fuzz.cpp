// The maker's tool's reader of Authenticode signatures (PE certificate table, compound-file
// DigitalSignature stream, PKCS#7, a ZIP's inner installer), on downloaded packages: no crash,
// the same finding twice, and a subject that prints safely (UTF-8 without control characters).
#include <cstdint>

#include "authenticode.hpp"
#include "fuzz_support.hpp"
#include "os/native_text.hpp"

using namespace vantil;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto package = fuzz::bytes_of(data, size);
    const auto found = tool::read_authenticode(package);
    const auto again = tool::read_authenticode(package);
    fuzz::require(found.state == again.state && found.subject == again.subject && found.detail == again.detail,
                  "the same bytes give the same finding");
    fuzz::require(found.state == tool::AuthenticodeFinding::State::Signed || found.subject.empty(),
                  "only a signed package has a subject");
    fuzz::require(os::is_valid_utf8(found.subject), "the subject is UTF-8", found.subject);
    for (const char c : found.subject)
        fuzz::require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "the subject has no control character",
                      found.subject);
    return 0;
}
