#pragma once
// The studio's own page for a window whose page could not be loaded: what failed in plain
// words, a Retry button, and a retry by itself after a pause that grows with each attempt.
// Backends show it through the web view's alternate-content call, under the failing address,
// so that Retry and the automatic retry load that address again. It never offers to go on
// past a certificate that was refused.

#include <chrono>
#include <string>
#include <string_view>

namespace vantil::shell {

enum class LoadFailure {
    NoConnection,  // no answer: the server is down, the name does not resolve, the network is off
    Certificate,   // the server's certificate was refused
    ServerError,   // the server answered with a 5xx status
    PageEnded,     // the web view's process for the page ended (killed, crashed, out of memory)
};

// The pause before automatic retry number `attempt` (1 for the first): 1 s, 2 s, 4 s, … 60 s.
[[nodiscard]] std::chrono::seconds retry_pause(int attempt);

// A whole HTML document. `url` is the failing address (the one retried); `status` is the HTTP
// status for ServerError and ignored otherwise.
[[nodiscard]] std::string failure_page_html(LoadFailure failure, std::string_view url, int status, int attempt);

}  // namespace vantil::shell
