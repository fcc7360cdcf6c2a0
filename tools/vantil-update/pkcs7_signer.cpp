// The signer's subject in a PKCS#7 SignedData (DER): the first SignerInfo names its certificate
// by issuer and serial number; that certificate among the SignedData's certificates gives the
// subject, written as "CN=..., O=..." in the order the certificate lists it.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "authenticode.hpp"
#include "os/native_text.hpp"

namespace vantil::tool {
namespace {

// Both spans point into the caller's buffer and own nothing, so that buffer must outlive the
// element.
struct Element {
    unsigned char tag = 0;
    std::span<const unsigned char> whole;  // tag, length and content
    std::span<const unsigned char> content;
};

// One DER element at the start of `in`: definite lengths only, at most four length bytes.
std::optional<Element> element(std::span<const unsigned char> in) {
    // Low five bits all set announce a tag number that continues in further bytes, which is not
    // handled.
    if (in.size() < 2 || (in[0] & 0x1F) == 0x1F) return std::nullopt;
    std::size_t length = in[1];
    std::size_t header = 2;
    if (length & 0x80) {
        const std::size_t bytes = length & 0x7F;
        // Zero length bytes would be the indefinite form. For a valid long form such as 82 01 0A,
        // two bytes follow, the length is 1 * 256 + 10 = 266 and the header is 4 bytes.
        if (bytes == 0 || bytes > 4 || in.size() < 2 + bytes) return std::nullopt;
        length = 0;
        for (std::size_t i = 0; i < bytes; ++i) length = length << 8 | in[2 + i];
        header += bytes;
    }
    // The header is already known to fit, so the subtraction cannot wrap, whereas adding the
    // length to the header could on a 32-bit build.
    if (length > in.size() - header) return std::nullopt;
    return Element{in[0], in.subspan(0, header + length), in.subspan(header, length)};
}

// The elements directly inside `content`, or nullopt when they do not fill it exactly.
std::optional<std::vector<Element>> children(std::span<const unsigned char> content) {
    // Empty content gives an empty list, not a failure. Each element is at least two bytes long,
    // so the loop advances every time.
    std::vector<Element> out;
    while (!content.empty()) {
        const auto next = element(content);
        if (!next) return std::nullopt;
        out.push_back(*next);
        content = content.subspan(next->whole.size());
    }
    return out;
}

// The four-iterator form also compares lengths, so a prefix does not count as equal.
bool same(std::span<const unsigned char> a, std::span<const unsigned char> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// Gives the short label for a known attribute type and dotted decimal for others. The bytes 2A 03
// 88 37 become "1.2.3.1079": 2A is 42, and 88 37 is 8 * 128 + 55.
std::string oid_text(std::span<const unsigned char> der) {
    static constexpr struct {
        std::string_view der;
        const char* name;
    } kNames[] = {{"\x55\x04\x03", "CN"},
                  {"\x55\x04\x06", "C"},
                  {"\x55\x04\x07", "L"},
                  {"\x55\x04\x08", "ST"},
                  {"\x55\x04\x09", "STREET"},
                  {"\x55\x04\x0A", "O"},
                  {"\x55\x04\x0B", "OU"},
                  {"\x55\x04\x05", "SERIALNUMBER"},
                  {"\x2A\x86\x48\x86\xF7\x0D\x01\x09\x01", "E"}};
    const std::string_view text(reinterpret_cast<const char*>(der.data()), der.size());
    for (const auto& known : kNames)
        if (known.der == text) return known.name;
    std::string out;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < der.size(); ++i) {
        value = value << 7 | (der[i] & 0x7F);
        if (der[i] & 0x80) continue;
        if (out.empty()) {
            // The first number packs two components as 40 * first + second. First is 0 or 1 below
            // 80 and otherwise 2, so 42 gives 1.2 and 85 gives 2.5.
            const std::uint64_t first = value < 80 ? value / 40 : 2;
            out = std::to_string(first) + "." + std::to_string(value - first * 40);
        } else {
            out += "." + std::to_string(value);
        }
        value = 0;
    }
    // A last component whose continuation bit never ends is dropped; if no component was completed
    // the result is "?".
    return out.empty() ? "?" : out;
}

// One byte per character, as Latin-1.
void append_latin1(std::string& out, unsigned char c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else {
        // Two UTF-8 bytes hold the eight bits: E9 becomes C3 A9.
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A directory string as UTF-8 text; control characters become "?" so the text prints safely.
std::string value_text(const Element& value) {
    std::string out;
    const auto bytes = value.content;
    if (value.tag == 0x1E) {  // BMPString: UTF-16 big-endian
        std::u16string units;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            units += static_cast<char16_t>(bytes[i] << 8 | bytes[i + 1]);
        out = os::utf16_to_utf8(units);
    } else if (value.tag == 0x0C) {  // UTF8String, which a hostile certificate may break
        out = os::sanitize_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } else {  // PrintableString, IA5String, T61String and the like: one byte per character
        for (const unsigned char b : bytes) append_latin1(out, b);
    }
    // Bytes of a multi-byte UTF-8 character are 0x80 or above, so this pass leaves them whole.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

// Walks the three levels of a name: sets, the attributes in each set, and each attribute's type
// and value. One malformed attribute fails the whole name, while a name without attributes gives
// an empty string.
std::optional<std::string> name_text(const Element& name) {
    const auto sets = children(name.content);
    if (!sets) return std::nullopt;
    std::string out;
    for (const auto& set : *sets) {
        const auto attributes = children(set.content);
        if (!attributes) return std::nullopt;
        for (const auto& attribute : *attributes) {
            const auto parts = children(attribute.content);
            if (!parts || parts->size() != 2 || (*parts)[0].tag != 0x06) return std::nullopt;
            if (!out.empty()) out += ", ";
            out += oid_text((*parts)[0].content) + "=" + value_text((*parts)[1]);
        }
    }
    return out;
}

}  // namespace

bool pkcs7_signer_subject(std::span<const unsigned char> der, std::string& subject, std::string& error) {
    // Set in advance as the message for each plain "return false" below; the more specific
    // failures overwrite it and success clears it.
    error = "the signature is not a PKCS#7 SignedData structure";
    static constexpr unsigned char kSignedData[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
    const auto info = element(der);
    if (!info || info->tag != 0x30) return false;
    const auto info_parts = children(info->content);
    // The outer structure holds the content type and then the content itself, wrapped in an
    // explicit [0] tag.
    if (!info_parts || info_parts->size() < 2 || (*info_parts)[0].tag != 0x06 ||
        !same((*info_parts)[0].content, kSignedData) || (*info_parts)[1].tag != 0xA0)
        return false;
    const auto explicit_content = children((*info_parts)[1].content);
    if (!explicit_content || explicit_content->size() != 1 || (*explicit_content)[0].tag != 0x30) return false;
    const auto signed_data = children((*explicit_content)[0].content);
    if (!signed_data || signed_data->size() < 4) return false;
    std::vector<Element> certificates;
    const Element* signer_infos = nullptr;
    // The first three parts are the version, the digest algorithms and the signed content. The
    // digest algorithms are also a SET (0x31), so starting earlier could mistake them for the
    // signers. The certificates are optional.
    for (std::size_t i = 3; i < signed_data->size(); ++i) {
        const auto& part = (*signed_data)[i];
        if (part.tag == 0xA0) {
            auto list = children(part.content);
            if (!list) return false;
            certificates = std::move(*list);
        } else if (part.tag == 0x31) {
            signer_infos = &part;
        }
    }
    const auto signers = signer_infos ? children(signer_infos->content) : std::nullopt;
    if (!signers || signers->empty()) {
        error = "the signature names no signer";
        return false;
    }
    // Only the first signer counts. Its second part is a SEQUENCE when it is named by issuer and
    // serial; the alternative, a key identifier, has another tag.
    const auto signer = children(signers->front().content);
    if (!signer || signer->size() < 2 || (*signer)[1].tag != 0x30) {
        error = "the signer is not named by issuer and serial number";
        return false;
    }
    const auto issuer_serial = children((*signer)[1].content);
    if (!issuer_serial || issuer_serial->size() != 2) return false;
    for (const auto& certificate : certificates) {
        const auto cert_parts = children(certificate.content);
        // A certificate that cannot be taken apart is passed over, so the signer's own can still
        // be found among the others.
        if (!cert_parts || cert_parts->empty()) continue;
        const auto tbs = children(cert_parts->front().content);
        if (!tbs) continue;
        // The version is optional and shifts what follows. With it the serial, issuer and subject
        // are at 1, 3 and 5; without it they are at 0, 2 and 4. The six parts required run through
        // the public key.
        const std::size_t first = !tbs->empty() && tbs->front().tag == 0xA0 ? 1 : 0;  // the version
        if (tbs->size() < first + 6) continue;
        const auto& serial = (*tbs)[first];
        const auto& issuer = (*tbs)[first + 2];
        // Compares the encoded bytes, tag and length included, so the names must be encoded
        // identically and not merely read the same.
        if (!same(serial.whole, (*issuer_serial)[1].whole) || !same(issuer.whole, (*issuer_serial)[0].whole)) continue;
        const auto text = name_text((*tbs)[first + 4]);
        if (!text) return false;
        subject = *text;
        error.clear();
        return true;
    }
    error = "the signer's certificate is not in the signature";
    return false;
}

}  // namespace vantil::tool
