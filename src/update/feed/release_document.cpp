/*
 * Turns parsed JSON into an UpdateManifest, or into an error at the first fault.
 * read_release_document checks the document as a whole, then reads its fields through
 * optional_text and optional_url. Those report an absent field as a success holding an empty
 * optional, so the caller decides whether the absence matters. A platforms object selects the
 * per-platform form; without one the top-level url and signature are required.
 */
#include "update/feed/release_document.hpp"

#include "net/url.hpp"
#include "os/excerpt.hpp"
#include "update/feed/json_type_name.hpp"
#include "update/feed/rfc3339.hpp"

namespace vantil::update {
namespace {

using nlohmann::json;

std::unexpected<UpdateError> invalid(std::string message) {
    return fail(ErrorKind::ReleaseDocument, std::move(message));
}

std::unexpected<UpdateError> wrong_type(const std::string& key, const json& value, const char* expected) {
    return invalid(wrong_type_message(key, value, expected));
}

// Text or null; null reads as absent.
Result<std::optional<std::string>> optional_text(const json& object, const std::string& key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) return wrong_type(key, *it, "a string");
    return it->get<std::string>();
}

Result<std::optional<std::string>> optional_url(const json& object, const std::string& key) {
    auto text = optional_text(object, key);
    // One test covers two exits: a failed read is passed on, and an absent value stays absent. An
    // empty string is neither, so it goes to the URL parser.
    if (!text || !*text) return text;
    auto parsed = net::parse_absolute_url(**text);
    if (!parsed) return invalid(parsed.error());
    return std::optional<std::string>(std::move(parsed->text));
}

// Both fields are required here, so a null one is refused as missing. A value that is not an
// object is reported under its platform key.
Result<PlatformEntry> read_platform_entry(const std::string& platform, const json& value) {
    if (!value.is_object()) return wrong_type(platform, value, "an object with `url` and `signature`");
    auto url = optional_url(value, "url");
    if (!url) return std::unexpected(url.error());
    if (!*url) return invalid("missing field `url`");
    auto signature = optional_text(value, "signature");
    if (!signature) return std::unexpected(signature.error());
    if (!*signature) return invalid("missing field `signature`");
    return PlatformEntry{std::move(**url), std::move(**signature)};
}

}  // namespace

Result<UpdateManifest> read_release_document(const JsonWithRepeats& document) {
    // This test must come first: value is null for such a document, and the type check below would
    // blame the null instead of the nesting.
    if (document.too_deep) return invalid(too_deep_message());
    const json& doc = document.value;
    if (!doc.is_object()) return invalid("invalid type: " + json_type_name(doc) + ", expected a release object");
    // The same key twice leaves it open which value the feed meant.
    if (!document.repeats.empty())
        return invalid("duplicate field `" + os::excerpt(document.repeats.front().key) + "`");
    // name is accepted in place of version, so having both is as ambiguous as a repeated key. Only
    // the keys count, so a null value in one of them does not help.
    if (doc.contains("version") && doc.contains("name")) return invalid("duplicate field `version`");

    UpdateManifest out;
    const auto version_it = doc.contains("version") ? doc.find("version") : doc.find("name");
    if (version_it == doc.end()) return invalid("missing field `version`");
    // Null is a wrong type here, not an absent field, and the message says version even when the
    // value came from name.
    if (!version_it->is_string()) return wrong_type("version", *version_it, "a string");
    const std::string version_text = version_it->get<std::string>();
    auto version = SemanticVersion::parse(strip_leading_v(version_text));
    if (!version) return invalid(version.error());
    out.version = std::move(*version);

    auto notes = optional_text(doc, "notes");
    if (!notes) return std::unexpected(notes.error());
    out.notes = std::move(*notes);

    auto pub_date = optional_text(doc, "pub_date");
    if (!pub_date) return std::unexpected(pub_date.error());
    if (*pub_date) {
        if (auto parsed = parse_rfc3339(**pub_date); !parsed)
            return invalid("invalid value for `pub_date`: " + parsed.error());
        out.pub_date = std::move(*pub_date);
    }

    const auto rollout_it = doc.find("rollout");
    // A missing key is passed as a null pointer, since the end iterator must not be dereferenced.
    out.rollout = read_rollout(rollout_it == doc.end() ? nullptr : &*rollout_it);

    // Both top-level package fields are read (and so type-checked) in either form.
    auto url = optional_url(doc, "url");
    if (!url) return std::unexpected(url.error());
    auto signature = optional_text(doc, "signature");
    if (!signature) return std::unexpected(signature.error());

    const auto platforms_it = doc.find("platforms");
    // A null platforms falls through to the single-package form. An empty object does not: the
    // document is accepted, and pick_platform then finds none of its keys.
    if (platforms_it != doc.end() && !platforms_it->is_null()) {
        if (!platforms_it->is_object()) return wrong_type("platforms", *platforms_it, "an object");
        std::map<std::string, PlatformEntry> entries;
        for (const auto& [key, value] : platforms_it->items()) {
            auto entry = read_platform_entry(key, value);
            // One faulty entry refuses the whole document, even for builds that would take another
            // platform.
            if (!entry) return std::unexpected(entry.error());
            entries.emplace(key, std::move(*entry));
        }
        out.platforms = std::move(entries);
        return out;
    }
    if (!*url) return invalid("the `url` field was not set on the updater response");
    if (!*signature) return invalid("the `signature` field was not set on the updater response");
    out.single = PlatformEntry{std::move(**url), std::move(**signature)};
    return out;
}

}  // namespace vantil::update
