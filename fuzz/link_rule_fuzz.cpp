// The link rule on any address in every place, against the rules of both backends (their local
// origins differ): the local origin never opens in a secondary window, whatever wraps it; only
// web, mail and phone addresses are ever handed to the system; and an address and its canonical
// text (the parser's) get the same verdict.
#include <array>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "net/url.hpp"
#include "shell/link_rule.hpp"

using namespace vantil;
using shell::LinkAction;
using shell::LinkRequest;
using shell::LinkTarget;

namespace {

struct Place {
    LinkTarget target;
    bool features;
};
constexpr std::array<Place, 5> kPlaces = {{{LinkTarget::MainWindow, false},
                                           {LinkTarget::Popup, false},
                                           {LinkTarget::Frame, false},
                                           {LinkTarget::NewWindow, false},
                                           {LinkTarget::NewWindow, true}}};

struct Rule {
    shell::LinkRule rule;
    std::string local_origin;
};

const std::array<Rule, 2>& rules() {
    static const std::array<Rule, 2> all = {
        Rule{shell::LinkRule({"https://studio.vantil-cloud.dev/"}, "vantil://localhost"), "vantil://localhost"},
        Rule{shell::LinkRule({"https://studio.vantil-cloud.dev/"}, "http://vantil.localhost"),
             "http://vantil.localhost"}};
    return all;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    return out;
}

// The address without every blob: and filesystem: in front of it, which carry the origin of
// what they wrap.
std::string_view unwrapped(std::string_view url) {
    for (;;) {
        const auto head = lower(url.substr(0, 11));
        if (head.starts_with("blob:")) {
            url.remove_prefix(5);
        } else if (head == "filesystem:") {
            url.remove_prefix(11);
        } else {
            return url;
        }
    }
}

// Whether the address, however many wrappers it has, is of the local origin by the one origin
// rule, user information or not. The port counts: the same host on another port is another origin.
bool is_local(const Rule& r, std::string_view url) {
    return net::origin_of(unwrapped(url)) == r.local_origin;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view url = fuzz::text_of(data, size);
    const auto canonical = net::parse_absolute_url(url);
    for (const auto& r : rules()) {
        const bool local = is_local(r, url);
        for (const auto& place : kPlaces) {
            const auto action = r.rule.decide(LinkRequest{url, place.target, place.features});
            if (local) {
                fuzz::require(!(place.target == LinkTarget::NewWindow && action == LinkAction::Popup) &&
                                  !(place.target == LinkTarget::Popup && action == LinkAction::Stay),
                              "the local origin never opens in a secondary window", url);
            }
            if (action == LinkAction::OpenInSystem) {
                const auto scheme = shell::scheme_of(url);
                fuzz::require(scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel",
                              "only web, mail and phone addresses go to the system", url);
                fuzz::require(lower(url).starts_with(scheme + ":"), "the handed-over address starts with its scheme",
                              url);
            }
            if (canonical && canonical->text != url) {
                const auto again = r.rule.decide(LinkRequest{canonical->text, place.target, place.features});
                fuzz::require(again == action, "an address and its canonical text get the same verdict",
                              std::string(url) + " -> " + canonical->text + ": action " +
                                  std::to_string(static_cast<int>(action)) + " / " +
                                  std::to_string(static_cast<int>(again)));
            }
        }
    }
    return 0;
}
