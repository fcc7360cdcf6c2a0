// URL redaction: whatever libcurl would read as a user name, password or login options from a
// text (as a request or a proxy URL, guessing the scheme, or as the URL parser reads it) is gone
// from the redacted text, and a text without an "@" stays as it is.
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "net/curl_handles.hpp"
#include "net/url.hpp"

using namespace vantil;

namespace {

// How libcurl reads a URL text: as a transfer's or a proxy's URL, and as the URL parser does.
constexpr unsigned int kReadings[] = {CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME, CURLU_NON_SUPPORT_SCHEME};
constexpr CURLUPart kLoginParts[] = {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS};

// The login parts libcurl reads from the text, each as given, joined by newlines; nullopt when
// it refuses the text.
std::optional<std::string> login_of(const std::string& text, unsigned int flags) {
    const net::CurlUrl url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), flags) != CURLUE_OK) return std::nullopt;
    std::string login;
    for (const auto part : kLoginParts) {
        char* raw = nullptr;
        if (curl_url_get(url.get(), part, &raw, 0) != CURLUE_OK) continue;
        const net::CurlText owned(raw);
        login += owned.get();
        login += '\n';
    }
    return login;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(fuzz::text_of(data, size));
    const std::string redacted = net::redact_url(text);
    if (text.find('@') == std::string::npos) fuzz::require(redacted == text, "a text without \"@\" stays", text);
    if (text.find('\0') != std::string::npos) return 0;  // libcurl reads C strings
    for (const auto flags : kReadings) {
        const auto login = login_of(text, flags);
        if (!login || login->empty()) continue;
        fuzz::require(redacted.find("***") != std::string::npos, "a text with a login is redacted",
                      text + "  ->  " + redacted);
        const auto left = login_of(redacted, flags);
        // What libcurl still reads as a login is the mark alone, whatever form it takes.
        fuzz::require(!left || left->empty() || *left == "***\n", "no login survives redaction",
                      text + "  ->  " + redacted + "  reads  " + left.value_or(""));
    }
    return 0;
}
