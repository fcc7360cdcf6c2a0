#pragma once
// A strict reader of RFC 3339 date-times with their offset ("2026-03-01T12:30:00.5+01:00",
// "...Z"). Nothing is trimmed and no other layout is accepted.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace vantil::update {

struct DateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;                // 60 for a leap second
    std::uint32_t nanosecond = 0;  // fractional digits beyond nine are read but dropped
    int offset_minutes = 0;        // east of UTC

    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// A failure describes the fault, e.g. "the month is out of range".
[[nodiscard]] std::expected<DateTime, std::string> parse_rfc3339(std::string_view text);

}  // namespace vantil::update
