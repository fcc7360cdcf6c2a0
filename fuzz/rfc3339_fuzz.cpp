// RFC 3339 date-times: no crash; every accepted value, written in the one canonical layout
// (nine fraction digits, numeric offset), reads back as the same value.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.hpp"
#include "update/feed/rfc3339.hpp"

using namespace vantil;

namespace {

// The sign is printed apart from the absolute offset, because division and remainder of a negative
// number would each carry a minus. An offset of -330 gives 330 / 60 = 5 and 330 % 60 = 30, hence
// "-05:30"; zero gives "+00:00".
std::string canonical(const update::DateTime& t) {
    // With a four-digit year and the other fields in range the layout takes 35 characters and the
    // terminator.
    char out[64];
    const int offset = std::abs(t.offset_minutes);
    std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d.%09u%c%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, static_cast<unsigned>(t.nanosecond), t.offset_minutes < 0 ? '-' : '+',
                  offset / 60, offset % 60);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text_of(data, size);
    const auto parsed = update::parse_rfc3339(text);
    if (!parsed) {
        fuzz::require(!parsed.error().empty(), "a refusal has a message");
        return 0;
    }
    const auto& t = *parsed;
    // Second 60 is admitted for leap seconds. The ranges are checked before canonical runs,
    // because its fixed widths depend on them: a nanosecond of 1000000000 would print ten digits.
    fuzz::require(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour <= 23 && t.minute <= 59 &&
                      t.second <= 60 && t.nanosecond < 1000000000u && std::abs(t.offset_minutes) < 24 * 60,
                  "every field in range", text);
    const std::string again_text = canonical(t);
    const auto again = update::parse_rfc3339(again_text);
    fuzz::require(again.has_value(), "the canonical layout parses", again_text);
    fuzz::require(*again == t, "parse(canonical(t)) == t", again_text);
    return 0;
}
