/*
 * Turns the update section, given as JSON text or as a parsed value, into UpdateSettings or the
 * first error met. Both public forms end in read_section(), which sorts repeated keys by the
 * object they occur in, builds a KeyTable that accepts both spellings, and reads the fields
 * through it. Helpers return errors as values and their callers pass them up at once. The test for
 * https endpoints comes last because it depends on a flag that is read after the endpoints.
 */
#include "update/update_settings_reader.hpp"

#include <map>
#include <optional>

#include "net/url.hpp"
#include "os/excerpt.hpp"
#include "update/feed/json_duplicates.hpp"
#include "update/feed/json_type_name.hpp"
#include "update/signature/trusted_keys.hpp"

namespace vantil::update {
namespace {

using nlohmann::json;

std::unexpected<UpdateError> reject(std::string message) {
    return fail(ErrorKind::Settings, std::move(message));
}

// camelCase to kebab-case: "installMode" -> "install-mode".
std::string kebab(std::string_view camel) {
    // Every capital becomes a dash and its small letter, so a name without capitals comes back
    // unchanged, a case that build() tests for.
    std::string out;
    for (const char c : camel) {
        if (c >= 'A' && c <= 'Z') {
            out += '-';
            out += static_cast<char>(c - 'A' + 'a');
        } else {
            out += c;
        }
    }
    return out;
}

// Resolves the keys of one object against the names it accepts: each name may appear once, in
// either spelling. Unknown keys are left alone.
class KeyTable {
  public:
    // Stores each value under its camelCase name whichever spelling was found, so find() is asked
    // for that name only. The table holds pointers into `object`, which must outlive it and stay
    // unmodified. `repeated_here` lists the keys repeated within this one object.
    static Result<KeyTable> build(const json& object, std::initializer_list<std::string_view> names,
                                  const std::vector<std::string>& repeated_here) {
        KeyTable table;
        for (const std::string_view name : names) {
            const std::string camel(name);
            const std::string dashed = kebab(name);
            // A JSON object value keeps one entry per key, so a key written twice in the same
            // spelling shows up in this list alone.
            for (const auto& repeated : repeated_here) {
                if (repeated == camel || repeated == dashed) return reject("duplicate field `" + camel + "`");
            }
            const auto a = object.find(camel);
            // For "pubkey" both spellings are the same; a second lookup would find the same entry
            // and report it as a duplicate.
            const auto b = dashed == camel ? object.end() : object.find(dashed);
            if (a != object.end() && b != object.end()) return reject("duplicate field `" + camel + "`");
            if (a != object.end()) table.values_.emplace(camel, &*a);
            if (b != object.end()) table.values_.emplace(camel, &*b);
        }
        return table;
    }

    // nullptr means the key is absent. A key set to JSON null gives a valid pointer to a null
    // value, which the callers must tell apart.
    [[nodiscard]] const json* find(const std::string& name) const {
        const auto it = values_.find(name);
        return it == values_.end() ? nullptr : it->second;
    }

  private:
    std::map<std::string, const json*> values_;
};

std::unexpected<UpdateError> wrong_type(const std::string& key, const json& value, const char* expected) {
    return reject(wrong_type_message(key, value, expected));
}

// An absent flag is false, but an explicit null is refused as a wrong type.
Result<bool> read_flag(const KeyTable& keys, const std::string& name) {
    const json* value = keys.find(name);
    if (value == nullptr) return false;
    if (!value->is_boolean()) return wrong_type(name, *value, "a boolean");
    return value->get<bool>();
}

// One item that is not a string refuses the whole array, while an empty array is accepted. `name`
// serves only to label the errors.
Result<std::vector<std::string>> read_texts(const json& value, const std::string& name) {
    if (!value.is_array()) return wrong_type(name, value, "an array of strings");
    std::vector<std::string> out;
    for (const auto& item : value) {
        if (!item.is_string()) return wrong_type(name, item, "a string");
        out.push_back(item.get<std::string>());
    }
    return out;
}

Result<WindowsSettings> read_windows(const json& value, const std::vector<std::string>& repeated_here) {
    if (!value.is_object()) return wrong_type("windows", value, "an object");
    auto keys = KeyTable::build(value, {"installMode", "installerArgs"}, repeated_here);
    if (!keys) return std::unexpected(keys.error());
    // Starts from the struct's defaults: without the two keys the mode is Passive and the argument
    // list empty.
    WindowsSettings out;
    if (const json* mode = keys->find("installMode")) {
        if (!mode->is_string()) return wrong_type("installMode", *mode, "a string");
        static const std::map<std::string, InstallMode, std::less<>> kModes = {
            {"basicUi", InstallMode::BasicUi}, {"quiet", InstallMode::Quiet}, {"passive", InstallMode::Passive}};
        // The match is exact, case included, so "Quiet" is an unknown variant.
        const auto it = kModes.find(mode->get<std::string>());
        if (it == kModes.end())
            return reject("unknown variant `" + os::excerpt(mode->get<std::string>()) +
                          "` for `installMode`, expected one of `basicUi`, `quiet`, `passive`");
        out.install_mode = it->second;
    }
    if (const json* args = keys->find("installerArgs")) {
        auto texts = read_texts(*args, "installerArgs");
        if (!texts) return std::unexpected(texts.error());
        out.installer_args = std::move(*texts);
    }
    return out;
}

Result<UpdateSettings> read_section(const JsonWithRepeats& parsed) {
    if (parsed.too_deep) return reject(too_deep_message());
    const json& section = parsed.value;
    if (!section.is_object())
        return reject("invalid type: " + json_type_name(section) + ", expected the update section object");

    std::vector<std::string> top_repeats;
    std::vector<std::string> windows_repeats;
    // Each object gets its own list, so that a key repeated inside "windows" is not blamed on a
    // top-level name. A repeat that falls into neither list is not refused here.
    for (const auto& r : parsed.repeats) {
        if (r.object == 0) top_repeats.push_back(r.key);
        if (parsed.repeated_at(r, {"windows"})) windows_repeats.push_back(r.key);
    }
    auto keys = KeyTable::build(
        section,
        {"endpoints", "pubkey", "windows", "dangerousInsecureTransportProtocol", "dangerousAcceptInvalidCerts",
         "dangerousAcceptInvalidHostnames", "requireSignedVersion", "allowDowngrades"},
        top_repeats);
    if (!keys) return std::unexpected(keys.error());

    UpdateSettings out;
    // An absent or empty list is no error here and leaves `endpoints` empty.
    if (const json* endpoints = keys->find("endpoints")) {
        auto texts = read_texts(*endpoints, "endpoints");
        if (!texts) return std::unexpected(texts.error());
        for (const auto& text : *texts) {
            auto url = net::parse_absolute_url(text);
            if (!url) return reject("invalid endpoint `" + os::excerpt(net::redact_url(text)) + "`: " + url.error());
            // Keeps the parser's text instead of the configured one; the scheme test further down
            // relies on its form.
            out.endpoints.push_back(std::move(url->text));
        }
    }
    const json* pubkey = keys->find("pubkey");
    if (pubkey == nullptr) return reject("missing field `pubkey`");
    if (!pubkey->is_string()) return wrong_type("pubkey", *pubkey, "a string");
    out.pubkey = pubkey->get<std::string>();
    // Counts lines without decoding them. A final line feed adds no key, but a blank line between
    // two keys does, making 3.
    if (const auto count = split_trusted_keys(out.pubkey).size(); count > kMaxTrustedKeys)
        return reject("`pubkey` holds " + std::to_string(count) + " keys, at most " + std::to_string(kMaxTrustedKeys) +
                      " may be trusted at once");

    // Null counts as absent for this field, unlike the others, and leaves `windows` unset. An
    // empty object sets it, with the defaults.
    if (const json* windows = keys->find("windows"); windows != nullptr && !windows->is_null()) {
        auto read = read_windows(*windows, windows_repeats);
        if (!read) return std::unexpected(read.error());
        out.windows = std::move(*read);
    }
    // Pairs each JSON name with the member it fills. A new flag needs a row here and its name in
    // the KeyTable list above; without the latter find() returns nullptr and the flag silently
    // stays false.
    const std::pair<const char*, bool UpdateSettings::*> flags[] = {
        {"dangerousInsecureTransportProtocol", &UpdateSettings::dangerous_insecure_transport_protocol},
        {"dangerousAcceptInvalidCerts", &UpdateSettings::dangerous_accept_invalid_certs},
        {"dangerousAcceptInvalidHostnames", &UpdateSettings::dangerous_accept_invalid_hostnames},
        {"requireSignedVersion", &UpdateSettings::require_signed_version},
        {"allowDowngrades", &UpdateSettings::allow_downgrades},
    };
    for (const auto& [name, field] : flags) {
        auto value = read_flag(*keys, name);
        if (!value) return std::unexpected(value.error());
        out.*field = *value;
    }

    // A single endpoint with another scheme refuses the whole section, under a kind of its own
    // instead of Settings.
    if (!out.dangerous_insecure_transport_protocol) {
        for (const auto& endpoint : out.endpoints) {
            // The stored text starts with the parser's lower-cased scheme.
            if (!endpoint.starts_with("https:"))
                return fail(ErrorKind::InsecureEndpoint,
                            "The configured updater endpoint must use a secure protocol like `https`.");
        }
    }
    return out;
}

}  // namespace

Result<UpdateSettings> read_update_settings(std::string_view section_json_text) {
    auto parsed = parse_json_noting_repeats(section_json_text);
    if (!parsed) return reject(parsed.error());
    return read_section(*parsed);
}

Result<UpdateSettings> read_update_settings(const nlohmann::json& section) {
    // A parsed value carries no record of repeats, so the list is empty. The two spellings of one
    // name side by side are still refused by KeyTable.
    return read_section(JsonWithRepeats{section, {}});
}

}  // namespace vantil::update
