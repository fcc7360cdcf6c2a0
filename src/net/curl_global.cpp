#include <mutex>

#include "net/curl_handles.hpp"

namespace vantil::net {

bool curl_ready() {
    static std::once_flag once;
    static CURLcode result = CURLE_FAILED_INIT;
    // Never undone: handles may live until the process ends.
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return result == CURLE_OK;
}

}  // namespace vantil::net
