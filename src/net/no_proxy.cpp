/*
 * Decides whether a NO_PROXY list exempts a host, walking the list once and stopping at the first
 * entry that matches. The host's form picks the rule for the whole walk: numeric IPv4 compares as
 * 32-bit numbers under a mask, a bracketed literal as text, anything else as a name with its
 * subdomains. Malformed IPv4 entries simply fail to match.
 */
#include "net/no_proxy.hpp"

#include <cstdint>
#include <string>

#include "net/header_list.hpp"

namespace vantil::net {
namespace {

// Four decimal parts of at most 255, nothing else.
std::optional<std::uint32_t> ipv4(std::string_view text) {
    std::uint32_t value = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (text.empty() || text.front() != '.') return std::nullopt;
            text.remove_prefix(1);
        }
        std::size_t digits = 0;
        unsigned number = 0;
        // Stopping at three digits keeps number at 999 or less; a fourth digit is left over and
        // fails the next dot check or the final empty check.
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && digits < 3)
            number = number * 10 + static_cast<unsigned>(text[digits++] - '0');
        if (digits == 0 || number > 255) return std::nullopt;
        text.remove_prefix(digits);
        value = (value << 8) | number;
    }
    if (!text.empty()) return std::nullopt;
    return value;
}

bool ipv4_entry_matches(std::uint32_t host, std::string_view entry) {
    unsigned bits = 32;
    if (const auto slash = entry.find('/'); slash != std::string_view::npos) {
        const auto width = entry.substr(slash + 1);
        if (width.empty() || width.size() > 2) return false;
        bits = 0;
        for (const char c : width) {
            if (c < '0' || c > '9') return false;
            bits = bits * 10 + static_cast<unsigned>(c - '0');
        }
        if (bits > 32) return false;
        entry = entry.substr(0, slash);
    }
    const auto network = ipv4(entry);
    if (!network) return false;
    // Shifting a 32-bit value by 32 is undefined, so /0 gets its zero mask separately and matches
    // every IPv4 host.
    const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
    return (host & mask) == (*network & mask);
}

}  // namespace

std::optional<bool> no_proxy_exempts(std::string_view list, std::string_view host) {
    if (list == "*") return true;
    const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
    if (bracketed) host = host.substr(1, host.size() - 2);
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);
    const auto address = ipv4(host);
    bool unsure = false;
    std::size_t pos = 0;
    while (pos < list.size()) {
        while (pos < list.size() && (list[pos] == ' ' || list[pos] == '\t' || list[pos] == ',')) ++pos;
        std::size_t end = pos;
        while (end < list.size() && list[end] != ' ' && list[end] != '\t' && list[end] != ',') ++end;
        std::string_view entry = list.substr(pos, end - pos);
        pos = end;
        // Trailing separators end in an empty entry, on which front() below would be invalid.
        if (entry.empty()) continue;
        if (address) {
            if (ipv4_entry_matches(*address, entry)) return true;
            continue;
        }
        if (bracketed) {
            if (entry.find('/') != std::string_view::npos) {
                // Only remembered, because a later entry may still match exactly and settle the
                // answer.
                unsure = true;
                continue;
            }
            if (entry.size() >= 2 && entry.front() == '[' && entry.back() == ']')
                entry = entry.substr(1, entry.size() - 2);
            if (header_name_equals(entry, host)) return true;
            continue;
        }
        if (entry.front() == '.') entry.remove_prefix(1);
        if (!entry.empty() && entry.back() == '.') entry.remove_suffix(1);
        if (entry.empty()) continue;
        if (header_name_equals(entry, host)) return true;
        // The dot check keeps matches on label boundaries: example.com covers a.example.com but
        // not badexample.com.
        if (entry.size() < host.size() && host[host.size() - entry.size() - 1] == '.' &&
            header_name_equals(host.substr(host.size() - entry.size()), entry))
            return true;
    }
    if (unsure) return std::nullopt;
    return false;
}

}  // namespace vantil::net
