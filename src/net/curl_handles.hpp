#pragma once
// One owner for each libcurl handle kind, so every path out of a request releases what it took.

#include <memory>
#include <shared_mutex>

#include <curl/curl.h>

namespace vantil::net {

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlShareDeleter {
    void operator()(CURLSH* share) const { curl_share_cleanup(share); }
};
struct CurlSlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlFreeDeleter {
    void operator()(char* text) const { curl_free(text); }
};

using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlShare = std::unique_ptr<CURLSH, CurlShareDeleter>;
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;
using CurlText = std::unique_ptr<char, CurlFreeDeleter>;

// A header list grows by append, which returns a new head (or null on failure, leaving the old
// list intact), so it gets a small wrapper rather than a bare unique_ptr.
class CurlSlist {
  public:
    [[nodiscard]] bool append(const char* line) {
        curl_slist* next = curl_slist_append(list_.get(), line);
        if (next == nullptr) return false;
        list_.release();
        list_.reset(next);
        return true;
    }
    [[nodiscard]] curl_slist* get() const { return list_.get(); }

  private:
    std::unique_ptr<curl_slist, CurlSlistDeleter> list_;
};

// curl_global_init for the whole process, done once and thread-safely before the first handle.
// Returns false when the library could not be set up.
[[nodiscard]] bool curl_ready();

// Held while libcurl's URL parser runs. The parser needs nothing of the global set-up, which
// therefore waits for the first transfer: it starts the sockets and the system's TLS provider,
// tens of milliseconds under Wine that would otherwise come before the window, since the update
// settings' URLs are read then. The set-up rewrites libcurl's allocator pointers, so it never
// runs while this is held.
[[nodiscard]] std::shared_lock<std::shared_mutex> curl_url_parser_lock();

}  // namespace vantil::net
