// Absolute URLs: no crash; an accepted URL's text parses again to the same URL, so a text
// that one reader accepted never fails or changes meaning at the next.
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "net/url.hpp"

using namespace vantil;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text_of(data, size);
    const auto url = net::parse_absolute_url(text);
    if (!url) {
        fuzz::require(!url.error().empty(), "a refusal has a message");
        return 0;
    }
    fuzz::require(!url->scheme.empty(), "an accepted URL has a scheme", text);
    const auto again = net::parse_absolute_url(url->text);
    fuzz::require(again.has_value(), "the text form parses again", url->text + "  (from: " + std::string(text) + ")");
    fuzz::require(again->text == url->text && again->scheme == url->scheme, "parse(text(u)) == u",
                  url->text + " -> " + again->text);
    return 0;
}
