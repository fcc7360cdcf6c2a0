/*
 * Compares the version named in a trusted comment with the version on offer.
 * check_signed_version() extracts the field, settles the cases where the field or the offer is
 * absent, and leaves the rest to versions_match(). The comment is taken as given, so the caller
 * must have verified it first.
 */
#include "update/signature/signed_version.hpp"

#include <string>

#include "os/excerpt.hpp"
#include "update/semantic_version.hpp"

namespace vantil::update {
namespace {

constexpr std::string_view kVersionField = "version:";

}  // namespace

std::optional<std::string_view> signed_version_field(std::string_view trusted_comment) {
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = trusted_comment.find('\t', start);
        // On the last field `tab` is npos, which makes substr() take the rest. For
        // "a\tversion:1.2" the first pass yields "a", the second starts at 2 and returns "1.2".
        const std::string_view field = trusted_comment.substr(start, tab == std::string_view::npos ? tab : tab - start);
        if (field.starts_with(kVersionField)) return field.substr(kVersionField.size());
        if (tab == std::string_view::npos) return std::nullopt;
        start = tab + 1;
    }
}

bool versions_match(std::string_view signed_text, std::string_view offered_text) {
    const auto signed_version = SemanticVersion::parse(strip_leading_v(signed_text));
    const auto offered_version = SemanticVersion::parse(strip_leading_v(offered_text));
    // "v1.2.0" matches "1.2.0" here, but "vnightly" and "nightly" do not parse and so differ
    // below.
    if (signed_version && offered_version) return *signed_version == *offered_version;
    return signed_text == offered_text;
}

Result<void> check_signed_version(std::string_view trusted_comment, std::optional<std::string_view> offered_version,
                                  bool require_signed_version) {
    if (!offered_version && !require_signed_version) return {};
    const auto signed_text = signed_version_field(trusted_comment);
    if (!signed_text) {
        if (!require_signed_version) return {};
        return fail(ErrorKind::SignedVersionMissing,
                    "The update signature does not specify the version it was signed for, which "
                    "`requireSignedVersion` requires. Re-sign and re-publish this release, or disable "
                    "`requireSignedVersion`.");
    }
    // Without an offer the field's presence is enough. This test also guards the dereference of
    // `offered_version` in the message below.
    if (!offered_version || versions_match(*signed_text, *offered_version)) return {};
    return fail(ErrorKind::SignedVersionMismatch,
                "The update was signed for version " + os::excerpt(*signed_text) +
                    " but the update endpoint announced version " + os::excerpt(*offered_version) +
                    ". The endpoint response may have been tampered with to force installing a different release.");
}

}  // namespace vantil::update
