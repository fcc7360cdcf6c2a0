/*
 * Decides from one sighting of a failed handshake whether the TLS version was the cause, and words
 * that for the user. A caller tests the sighting first, then asks the server about the versions
 * listed here, and passes the answers back with the same sighting to get the sentence. Nothing is
 * kept between the calls. The wording takes the first and last offered versions as lowest and
 * highest, so an offer's list has to be in ascending order.
 */
#include "net/tls_refusal.hpp"

#include <algorithm>

namespace vantil::net {
namespace {

bool contains(const std::vector<std::uint16_t>& versions, std::uint16_t v) {
    return std::find(versions.begin(), versions.end(), v) != versions.end();
}

// "TLS 1.3", "TLS 1.2 and TLS 1.3", "TLS 1.0, TLS 1.1 and TLS 1.2".
std::string listed(const std::vector<std::uint16_t>& versions) {
    std::string text;
    for (std::size_t i = 0; i < versions.size(); ++i) {
        if (i > 0) text += i + 1 == versions.size() ? " and " : ", ";
        text += tls_version_name(versions[i]);
    }
    return text;
}

// What this side offered, as a ClientHello names it: the lowest and highest when it names both.
std::string offered(const TlsOffer& offer) {
    const auto& v = offer.versions;
    // Both ends are read unchecked, so the list must not be empty; the caller returns earlier in
    // that case.
    if (!offer.lowest_known) return "at most " + tls_version_name(v.back());
    if (v.size() == 1) return "only " + tls_version_name(v.front());
    return tls_version_name(v.front()) + " to " + tls_version_name(v.back());
}

}  // namespace

bool versions_refused(const TlsSighting& seen) {
    if (seen.alert_received == kAlertProtocolVersion || seen.alert_sent == kAlertProtocolVersion) return true;
    // Without both a picked version and a known offer there is nothing to compare, and the answer
    // is no.
    return seen.server_version && seen.offer && !contains(seen.offer->versions, *seen.server_version);
}

std::vector<std::uint16_t> versions_to_ask(const TlsSighting& seen) {
    std::vector<std::uint16_t> ask;
    for (const auto v : kTlsVersions) {
        // An offered version the server picked is asked about again; with none picked, the last
        // test is true for every version.
        const bool offered = seen.offer && contains(seen.offer->versions, v) && v != seen.server_version;
        if (!offered) ask.push_back(v);
    }
    return ask;
}

std::string describe_version_refusal(const TlsSighting& seen, const ServerVersions& asked) {
    // A ServerHello this side refused counts as spoken, whatever asking found.
    std::vector<std::uint16_t> spoken = asked.spoken;
    if (seen.server_version && !contains(spoken, *seen.server_version)) spoken.push_back(*seen.server_version);
    // The added version may be out of order, and the comparisons below need the lowest first.
    std::sort(spoken.begin(), spoken.end());
    TlsOffer offer = seen.offer.value_or(TlsOffer{});
    // A version the server picked is one this side would not take, whatever its hello named.
    if (seen.server_version) std::erase(offer.versions, *seen.server_version);
    if (offer.versions.empty()) {
        if (spoken.empty()) return "the server and this system's TLS have no TLS version in common";
        return "the server speaks only " + listed(spoken) + " and this system's TLS does not accept " +
               (spoken.size() == 1 ? "it" : "them");
    }
    if (spoken.empty())
        return "the server accepts none of the TLS versions this system's TLS offers (" + offered(offer) + ")";
    const std::string server = "the server speaks only " + listed(spoken);
    if (spoken.front() > offer.versions.back())
        return server + " and this system's TLS offers at most " + tls_version_name(offer.versions.back());
    // With the lowest offered version unknown, "at least" would claim too much.
    if (spoken.back() < offer.versions.front() && offer.lowest_known)
        return server + " and this system's TLS requires at least " + tls_version_name(offer.versions.front());
    // Neither side lies wholly above the other: TLS 1.0 and 1.3 spoken against only 1.2 offered
    // ends here.
    return server + " and this system's TLS offers " + offered(offer);
}

}  // namespace vantil::net
