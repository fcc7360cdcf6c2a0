#pragma once
// The one rule for where a link goes, shared by every backend: the hosted origin and the local
// origin stay in the studio's windows; other web addresses and mail and phone links go to the
// system's handler; every other scheme is refused, since handing arbitrary schemes to the
// system lets a compromised page start local programs.

#include <string>
#include <string_view>
#include <vector>

#include "net/url.hpp"

namespace vantil::shell {

enum class LinkAction {
    Stay,          // load it where it was asked for
    OpenInSystem,  // cancel here and hand the address to the system's handler
    Refuse,        // cancel and do nothing
    Popup,         // open a secondary window: same session, no bridge, closes with its opener
};

enum class LinkTarget {
    MainWindow,  // a top-level navigation of a window of the manifest
    Popup,       // a top-level navigation of a secondary window
    Frame,       // a navigation inside a frame of any window
    NewWindow,   // a request for a new window (target="_blank", window.open, the context menu)
};

struct LinkRequest {
    std::string_view url;
    LinkTarget target = LinkTarget::MainWindow;
    // NewWindow: the opener asks for a size, a position or hidden bars, the shape of a sign-in
    // popup. Popup: the secondary window was opened in that shape.
    bool window_features = false;
};

class LinkRule {
  public:
    // Origins as URL texts, compared by the one origin rule. The bridge's origin (the local one)
    // stays in main windows only: no secondary window ever shows it.
    explicit LinkRule(std::vector<std::string> own_origins, std::string bridge_origin = {});

    [[nodiscard]] LinkAction decide(const LinkRequest& request) const;
    // True for an address of one of the own origins (a blob: or filesystem: address counts by its inner one).
    [[nodiscard]] bool is_own(std::string_view url) const;

  private:
    std::vector<std::string> own_;
    std::string bridge_;
};

// The lower-case scheme of an absolute URL, without the colon; empty when it has none.
[[nodiscard]] std::string scheme_of(std::string_view url);

// The origin by which the studio takes an address for one of its own (the one origin rule of
// net/url); empty for an address that carries user information, which it never takes for its own.
[[nodiscard]] std::string trusted_origin(std::string_view url);
[[nodiscard]] std::string trusted_origin(const net::ParsedUrl& url);

}  // namespace vantil::shell
