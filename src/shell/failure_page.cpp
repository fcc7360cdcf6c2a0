#include "shell/failure_page.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "shell/link_rule.hpp"

namespace vantil::shell {

namespace {

// Reads only the input, character by character, so the ampersands it writes are not escaped again:
// R&D becomes R&amp;D. Quotes are replaced too, so the result also fits a quoted attribute.
std::string escape_html(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A JavaScript string literal that cannot end the script element it sits in.
std::string script_string(std::string_view text) {
    std::string json = nlohmann::json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    std::string out;
    for (const char c : json) {
        if (c == '<')
            out += "\\u003c";
        else if (c == '>')
            out += "\\u003e";
        else
            out += c;
    }
    return out;
}

std::string host_for_text(std::string_view url) {
    auto origin = net::origin_of(url);
    if (const auto sep = origin.find("://"); sep != std::string::npos) origin.erase(0, sep + 3);
    return origin.empty() ? std::string(url) : origin;
}

}  // namespace

std::chrono::seconds retry_pause(int attempt) {
    // The pause doubles per attempt: 1, 2 and 3 wait 1, 2 and 4 seconds, 6 waits 32, and 7 would
    // give 64 but is cut to 60. The clamp keeps the shift in range for zero, negative or large
    // attempts.
    const int n = std::clamp(attempt, 1, 7);
    return std::chrono::seconds(std::min(1 << (n - 1), 60));
}

std::string failure_page_html(LoadFailure failure, std::string_view url, int status, int attempt) {
    // Escaped here because detail goes into the page as it is.
    const std::string host = escape_html(host_for_text(url));
    std::string title;
    std::string detail;
    switch (failure) {
        case LoadFailure::NoConnection:
            title = "No connection";
            detail = "Vantil Studio cannot reach " + host +
                     ". Check the network connection; the studio keeps trying and opens the page as soon as the "
                     "server answers.";
            break;
        case LoadFailure::Certificate:
            title = "The server's certificate is not valid";
            detail = "The connection to " + host +
                     " is not secure: its certificate was refused, so the studio does not open the page. This may "
                     "be a problem on the server or in the network in between.";
            break;
        case LoadFailure::ServerError:
            title = "The server answered with an error";
            detail = host + " answered with the error " + std::to_string(status) +
                     ". The studio tries again by itself; it may be busy or being updated.";
            break;
        case LoadFailure::PageEnded:
            title = "The page stopped";
            detail = "The page from " + host +
                     " ended unexpectedly (its process was stopped or crashed). The studio opens it again by itself.";
            break;
    }
    // The script counts down from this value: with 4 it shows 4, 3, 2, 1 and opens the address
    // after the fourth second. location.replace puts the address in this page's place in the
    // history.
    const auto pause = retry_pause(attempt).count();
    return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + escape_html(title) +
           "</title><style>"
           "body{font:15px/1.5 system-ui,sans-serif;margin:0;display:flex;align-items:center;justify-content:center;"
           "min-height:100vh;background:#f6f6f4;color:#222}"
           "main{max-width:34em;padding:2em}h1{font-size:1.4em;margin:0 0 .5em}"
           "button{font:inherit;padding:.4em 1.4em;margin-top:1em}#next{color:#666;font-size:.9em}"
           "@media (prefers-color-scheme:dark){body{background:#1e1e1e;color:#ddd}#next{color:#999}}"
           "</style></head><body><main id=\"vantil-load-failure\" data-kind=\"" +
           std::to_string(static_cast<int>(failure)) + "\"><h1>" + escape_html(title) + "</h1><p>" + detail +
           "</p><button id=\"retry\" autofocus>Retry</button><p id=\"next\"></p></main><script>"
           "(() => {const target = " +
           script_string(url) + "; let left = " + std::to_string(pause) +
           ";"
           "const next = document.getElementById('next');"
           "const go = () => location.replace(target);"
           "document.getElementById('retry').addEventListener('click', go);"
           "const tick = () => { if (left <= 0) { next.textContent = 'Trying again\\u2026'; go(); return; }"
           "next.textContent = 'Trying again in ' + left + (left === 1 ? ' second.' : ' seconds.');"
           "left -= 1; setTimeout(tick, 1000); };"
           "tick();})();</script></body></html>";
}

}  // namespace vantil::shell
