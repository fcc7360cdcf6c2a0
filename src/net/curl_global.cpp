/*
 * Runs libcurl's global set-up once per process, under a mutex that the set-up takes exclusively
 * and URL parsing shares.
 */
#include <mutex>
#include <shared_mutex>

#include "net/curl_handles.hpp"

namespace vantil::net {

namespace {

std::shared_mutex& url_parser_mutex() {
    static std::shared_mutex mutex;
    return mutex;
}

}  // namespace

bool curl_ready() {
    static std::once_flag once;
    static CURLcode result = CURLE_FAILED_INIT;
    // Never undone: handles may live until the process ends.
    std::call_once(once, [] {
        // A thread making the first call must not hold the parser lock, or it waits here for
        // itself.
        const std::unique_lock no_parser(url_parser_mutex());
        result = curl_global_init(CURL_GLOBAL_DEFAULT);
    });
    return result == CURLE_OK;
}

std::shared_lock<std::shared_mutex> curl_url_parser_lock() {
    return std::shared_lock(url_parser_mutex());
}

}  // namespace vantil::net
