/*
 * Builds the error values that update operations return and gives kinds and reasons their names.
 * of() takes a kind with the caller's message and leaves the reason empty, while signature() sets
 * the Signature kind together with a reason and that reason's fixed text. Decoration is added only
 * by text(), so the stored message stays as given.
 */
#include "update/update_error.hpp"

namespace vantil::update {

UpdateError UpdateError::of(ErrorKind kind, std::string message) {
    return UpdateError{kind, std::nullopt, std::move(message)};
}

UpdateError UpdateError::signature(SignatureReason reason) {
    std::string text;
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a new reason that has no text yet.
    switch (reason) {
        case SignatureReason::InvalidEncoding: text = "Invalid encoding in minisign data"; break;
        case SignatureReason::UnsupportedAlgorithm:
            text = "This signature algorithm is not supported by this implementation";
            break;
        case SignatureReason::UnexpectedKeyId:
            text = "The signature was created with a different key than the one provided";
            break;
        case SignatureReason::InvalidSignature: text = "The signature verification failed"; break;
    }
    return UpdateError{ErrorKind::Signature, reason, std::move(text)};
}

std::string UpdateError::text() const {
    // A message stored as "timed out" reads "`timed out`" here, while operator== still compares
    // the bare text.
    if (kind == ErrorKind::Network) return "`" + message + "`";
    return message;
}

// Names equal the enumerators' spelling and are views of string literals, so callers may keep
// them. "Unknown" is reached only by a value that is none of the enumerators.
std::string_view kind_name(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::Settings: return "Settings";
        case ErrorKind::InsecureEndpoint: return "InsecureEndpoint";
        case ErrorKind::NoEndpoints: return "NoEndpoints";
        case ErrorKind::Io: return "Io";
        case ErrorKind::ExtractPath: return "ExtractPath";
        case ErrorKind::InvalidUrl: return "InvalidUrl";
        case ErrorKind::Http: return "Http";
        case ErrorKind::ReleaseDocument: return "ReleaseDocument";
        case ErrorKind::ReleaseNotFound: return "ReleaseNotFound";
        case ErrorKind::PlatformNotFound: return "PlatformNotFound";
        case ErrorKind::FallbackPlatformsNotFound: return "FallbackPlatformsNotFound";
        case ErrorKind::Network: return "Network";
        case ErrorKind::Base64: return "Base64";
        case ErrorKind::SignatureText: return "SignatureText";
        case ErrorKind::Signature: return "Signature";
        case ErrorKind::SignedVersionMismatch: return "SignedVersionMismatch";
        case ErrorKind::SignedVersionMissing: return "SignedVersionMissing";
        case ErrorKind::Archive: return "Archive";
        case ErrorKind::InstallerNotInArchive: return "InstallerNotInArchive";
        case ErrorKind::InvalidPackageFormat: return "InvalidPackageFormat";
        case ErrorKind::Unsupported: return "Unsupported";
    }
    return "Unknown";
}

// Works like kind_name(); a new reason needs a name here and a text in signature().
std::string_view reason_name(SignatureReason reason) {
    switch (reason) {
        case SignatureReason::InvalidEncoding: return "InvalidEncoding";
        case SignatureReason::UnsupportedAlgorithm: return "UnsupportedAlgorithm";
        case SignatureReason::UnexpectedKeyId: return "UnexpectedKeyId";
        case SignatureReason::InvalidSignature: return "InvalidSignature";
    }
    return "Unknown";
}

}  // namespace vantil::update
