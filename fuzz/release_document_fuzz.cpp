// The feed's release document, read as the feed client reads a reply body: no crash; every
// accepted URL parses again to itself; an accepted publication date is RFC 3339.
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "net/url.hpp"
#include "update/feed/json_duplicates.hpp"
#include "update/feed/release_document.hpp"
#include "update/feed/rfc3339.hpp"

using namespace vantil;

namespace {

// The parse's own text is compared with the stored string, so a URL that parsing would rewrite
// fails here as well as one it rejects.
void check_entry(const update::PlatformEntry& entry) {
    const auto again = net::parse_absolute_url(entry.url);
    fuzz::require(again && again->text == entry.url, "an accepted package URL reads back as itself", entry.url);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Text this parser rejects ends the run here, so the error kind below is demanded only of
    // refusals by read_release_document.
    const auto document = update::parse_json_noting_repeats(fuzz::text_of(data, size));
    if (!document) return 0;
    const auto manifest = update::read_release_document(*document);
    if (!manifest) {
        fuzz::require(manifest.error().kind == update::ErrorKind::ReleaseDocument, "a refusal is ReleaseDocument",
                      manifest.error().message);
        return 0;
    }
    // Unequal has_value results mean exactly one form is present: both or neither fails, and one
    // of the two branches below runs.
    fuzz::require(manifest->platforms.has_value() != manifest->single.has_value(), "exactly one of the two forms");
    if (manifest->single) check_entry(*manifest->single);
    if (manifest->platforms) {
        // An empty platform map passes, since there is no entry to check.
        for (const auto& [name, entry] : *manifest->platforms) check_entry(entry);
    }
    if (manifest->pub_date) {
        fuzz::require(update::parse_rfc3339(*manifest->pub_date).has_value(), "the date is RFC 3339",
                      *manifest->pub_date);
    }
    // The manifest holds a parsed version, so it is written out and parsed again before comparing.
    const auto version = update::SemanticVersion::parse(manifest->version.text());
    fuzz::require(version && *version == manifest->version, "the version reads back");
    return 0;
}
