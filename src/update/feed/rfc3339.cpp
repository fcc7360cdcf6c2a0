/*
 * Parses a date-time from left to right in a single pass. Reader keeps the position; its digits
 * and expect methods move it only on success, and parse_rfc3339 returns at the first failure. Each
 * range is checked after the fields it depends on have been read, and the text must be used up
 * when the offset ends.
 */
#include "update/feed/rfc3339.hpp"

namespace vantil::update {
namespace {

// Holds a view, so the text must outlive the reader.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Exactly `count` decimal digits.
    std::expected<int, std::string> digits(std::size_t count, const char* what) {
        // The whole field is checked for length up front, so the loop can index without further
        // tests.
        if (pos_ + count > text_.size())
            return std::unexpected(std::string("the ") + what + " is missing or too short");
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = text_[pos_ + i];
            if (c < '0' || c > '9') return std::unexpected(std::string("the ") + what + " must be digits");
            value = value * 10 + (c - '0');
        }
        pos_ += count;
        return value;
    }

    std::expected<void, std::string> expect(char wanted, const char* where) {
        if (pos_ >= text_.size() || text_[pos_] != wanted)
            return std::unexpected(std::string("expected '") + wanted + "' " + where);
        ++pos_;
        return {};
    }

    [[nodiscard]] bool at_end() const { return pos_ >= text_.size(); }
    // The null character returned at the end matches nothing the parser looks for, so callers can
    // compare without asking at_end first.
    [[nodiscard]] char peek() const { return at_end() ? '\0' : text_[pos_]; }
    // Does no bounds check: call it only after peek has matched a character.
    void advance() { ++pos_; }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool leap_year(int year) {
    // 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month must already be from 1 to 12, because it indexes the table. The parser therefore checks
// the month before the day.
int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap_year(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::expected<DateTime, std::string> parse_rfc3339(std::string_view text) {
    Reader r(text);
    DateTime dt;
// Each use is a complete if-else statement with its own v, so uses can follow one another in one
// function. The semicolon after the use ends the assignment.
#define VANTIL_TRY(target, expr)           \
    if (auto v = (expr); !v)               \
        return std::unexpected(v.error()); \
    else                                   \
        target = *v
#define VANTIL_TRY_VOID(expr) \
    if (auto v = (expr); !v) return std::unexpected(v.error())

    VANTIL_TRY(dt.year, r.digits(4, "year"));
    VANTIL_TRY_VOID(r.expect('-', "after the year"));
    VANTIL_TRY(dt.month, r.digits(2, "month"));
    VANTIL_TRY_VOID(r.expect('-', "after the month"));
    VANTIL_TRY(dt.day, r.digits(2, "day"));
    if (dt.month < 1 || dt.month > 12) return std::unexpected(std::string("the month is out of range"));
    // 2024-02-29 passes, 2026-02-29 does not.
    if (dt.day < 1 || dt.day > days_in_month(dt.year, dt.month))
        return std::unexpected(std::string("the day is out of range"));

    if (r.peek() != 'T' && r.peek() != 't')
        return std::unexpected(std::string("expected 'T' between the date and the time"));
    r.advance();

    VANTIL_TRY(dt.hour, r.digits(2, "hour"));
    VANTIL_TRY_VOID(r.expect(':', "after the hour"));
    VANTIL_TRY(dt.minute, r.digits(2, "minute"));
    VANTIL_TRY_VOID(r.expect(':', "after the minute"));
    VANTIL_TRY(dt.second, r.digits(2, "second"));
    if (dt.hour > 23) return std::unexpected(std::string("the hour is out of range"));
    if (dt.minute > 59) return std::unexpected(std::string("the minute is out of range"));
    // A leap second can only close a minute.
    if (dt.second > 60 || (dt.second == 60 && dt.minute != 59))
        return std::unexpected(std::string("the second is out of range"));

    if (r.peek() == '.') {
        r.advance();
        int count = 0;
        while (r.peek() >= '0' && r.peek() <= '9') {
            // Stopping at nine digits keeps the value below 1000000000, which fits in 32 bits;
            // later digits are still consumed so that the offset can follow.
            if (count < 9) dt.nanosecond = dt.nanosecond * 10 + static_cast<std::uint32_t>(r.peek() - '0');
            ++count;
            r.advance();
        }
        if (count == 0) return std::unexpected(std::string("the fraction of a second has no digits"));
        // Scales a short fraction to nanoseconds: .5 is 5 after one digit, and eight more factors
        // of ten make it 500000000.
        for (int i = count; i < 9; ++i) dt.nanosecond *= 10;
    }

    if (r.at_end()) return std::unexpected(std::string("the offset from UTC is missing"));
    if (r.peek() == 'Z' || r.peek() == 'z') {
        r.advance();
    } else if (r.peek() == '+' || r.peek() == '-') {
        // The sign has to be read before advance moves past it.
        const int sign = r.peek() == '-' ? -1 : 1;
        r.advance();
        int hours = 0;
        int minutes = 0;
        VANTIL_TRY(hours, r.digits(2, "offset hour"));
        VANTIL_TRY_VOID(r.expect(':', "in the offset"));
        VANTIL_TRY(minutes, r.digits(2, "offset minute"));
        if (hours > 23 || minutes > 59) return std::unexpected(std::string("the offset from UTC is out of range"));
        // The sign applies to hours and minutes together: -01:30 gives -90.
        dt.offset_minutes = sign * (hours * 60 + minutes);
    } else {
        return std::unexpected(std::string("the offset from UTC is missing"));
    }
    if (!r.at_end()) return std::unexpected(std::string("unexpected characters after the offset"));
#undef VANTIL_TRY
#undef VANTIL_TRY_VOID
    return dt;
}

}  // namespace vantil::update
