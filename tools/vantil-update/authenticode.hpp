#pragma once
// Whether a package carries an Authenticode signature, and whose: read from the PE certificate
// table of an executable, the DigitalSignature stream of a Windows Installer package, or the
// installer inside a ZIP. Only presence and the signer's subject are read; whether Windows
// trusts the signature (chain, time stamp, revocation) is Windows's to decide.

#include <span>
#include <string>

namespace vantil::tool {

struct AuthenticodeFinding {
    enum class State { Signed, NotSigned, Unreadable, NotApplicable };
    State state = State::NotApplicable;
    std::string subject;  // the signer's certificate subject, "CN=..., O=...", when Signed
    std::string detail;   // why Unreadable or NotApplicable; the inner file's name for a ZIP
};

[[nodiscard]] AuthenticodeFinding read_authenticode(std::span<const unsigned char> package);

// The PKCS#7 SignedData of a signature, or an empty span when the file has none; a file whose
// structure does not hold together sets `error`. A stream of a compound file is gathered from
// its sectors into `buffer`, which the result points into.
std::span<const unsigned char> pe_signature(std::span<const unsigned char> file, std::string& error);
std::span<const unsigned char> msi_signature(std::span<const unsigned char> file, std::string& error,
                                             std::string& buffer);

// The subject of the certificate that made the first signer's signature in a PKCS#7 SignedData.
[[nodiscard]] bool pkcs7_signer_subject(std::span<const unsigned char> der, std::string& subject, std::string& error);

}  // namespace vantil::tool
