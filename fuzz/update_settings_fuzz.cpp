// The update section of the manifest: no crash; accepted endpoints parse again to themselves
// and use https unless the section allows insecure transport.
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "net/url.hpp"
#include "update/update_settings_reader.hpp"

using namespace vantil;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto settings = update::read_update_settings(fuzz::text_of(data, size));
    if (!settings) {
        fuzz::require(!settings.error().message.empty(), "a refusal has a message");
        return 0;
    }
    for (const auto& endpoint : settings->endpoints) {
        const auto again = net::parse_absolute_url(endpoint);
        fuzz::require(again && again->text == endpoint, "an accepted endpoint reads back as itself", endpoint);
        fuzz::require(again->scheme == "https" || settings->dangerous_insecure_transport_protocol,
                      "https unless insecure transport is allowed", endpoint);
    }
    return 0;
}
