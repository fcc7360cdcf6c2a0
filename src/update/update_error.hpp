#pragma once
// The one error value of the update subsystem: a kind, for signature failures a reason,
// and the message text. Every update operation returns Result<T>; nothing throws across it.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vantil::update {

enum class ErrorKind {
    // settings reader and feed client
    Settings,
    InsecureEndpoint,
    NoEndpoints,
    Io,
    ExtractPath,
    InvalidUrl,
    Http,
    ReleaseDocument,
    ReleaseNotFound,
    PlatformNotFound,
    FallbackPlatformsNotFound,
    // download and signature
    Network,
    Base64,
    SignatureText,
    Signature,
    SignedVersionMismatch,
    SignedVersionMissing,
    // installer preparation
    Archive,
    InstallerNotInArchive,
    InvalidPackageFormat,
    // installing is not part of this platform's build
    Unsupported,
};

enum class SignatureReason {
    InvalidEncoding,
    UnsupportedAlgorithm,
    UnexpectedKeyId,
    InvalidSignature,
};

struct UpdateError {
    ErrorKind kind;
    std::optional<SignatureReason> reason;  // set only for ErrorKind::Signature
    std::string message;                    // the underlying text, without decoration

    static UpdateError of(ErrorKind kind, std::string message);
    // A Signature error with the fixed text of its reason.
    static UpdateError signature(SignatureReason reason);

    // The text as the error shows itself: the message, except that a Network error
    // encloses it in backticks.
    [[nodiscard]] std::string text() const;

    friend bool operator==(const UpdateError&, const UpdateError&) = default;
};

[[nodiscard]] std::string_view kind_name(ErrorKind kind);
[[nodiscard]] std::string_view reason_name(SignatureReason reason);

template <class T>
using Result = std::expected<T, UpdateError>;

// Shorthand for returning an error from a function that yields Result<T>.
[[nodiscard]] inline std::unexpected<UpdateError> fail(ErrorKind kind, std::string message) {
    return std::unexpected(UpdateError::of(kind, std::move(message)));
}

}  // namespace vantil::update
