#include "net/https_client.hpp"

#include <array>

#include "net/url.hpp"

namespace vantil::net {
namespace {

constexpr long kMaxRedirects = 10;
// Larger reads than libcurl's 16 KiB default keep big downloads near the speed of the link.
constexpr long kReceiveBuffer = 512 * 1024;

std::string describe(CURLcode code, const char* detail) {
    std::string text = curl_easy_strerror(code);
    if (detail != nullptr && detail[0] != '\0') {
        text += ": ";
        text += detail;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    }
    return text;
}

bool proxy_scheme_supported(std::string_view scheme) {
    if (scheme == "http" || scheme == "socks4" || scheme == "socks4a" || scheme == "socks5" || scheme == "socks5h")
        return true;
    if (scheme == "https") {
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        return info != nullptr && (info->features & CURL_VERSION_HTTPS_PROXY) != 0;
    }
    return false;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

struct Transfer {
    const HttpsClient::OnHead* on_head;
    const HttpsClient::OnBody* on_body;
    CURL* handle;
    ResponseHead head;
    bool head_seen = false;
    bool final_head_complete = false;  // the last response's head has ended; its body may follow
    bool has_location = false;
    bool stopped = false;

    // Called on the first body byte or after the transfer: the head is then the final one.
    bool deliver_head() {
        if (head_seen) return !stopped;
        head_seen = true;
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        head.status = status;
        if (*on_head && !(*on_head)(head)) stopped = true;
        return !stopped;
    }
};

size_t on_header_line(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    // Every response (redirects, proxy CONNECT replies, 1xx) starts with a status line; only the
    // headers of the last one are kept.
    if (line.starts_with("HTTP/")) {
        t->head.headers.clear();
        t->has_location = false;
        return line.size();
    }
    if (line == "\r\n" || line == "\n") {
        // A head that libcurl neither follows (a redirect) nor skips (1xx) is the final one.
        long status = 0;
        curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200 && !(status >= 300 && status <= 399 && t->has_location)) t->final_head_complete = true;
        return line.size();
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0) {
        if (header_name_equals(line.substr(0, colon), "Location")) t->has_location = true;
        t->head.headers.push_back(
            Header{std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1)))});
    }
    return line.size();
}

size_t on_body_bytes(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    if (!t->deliver_head()) return CURL_WRITEFUNC_ERROR;
    if (*t->on_body && !(*t->on_body)(std::span(reinterpret_cast<const unsigned char*>(data), length))) {
        t->stopped = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return length;
}

}  // namespace

std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name) {
    for (const auto& h : headers) {
        if (header_name_equals(h.name, name)) return std::string_view(h.value);
    }
    return std::nullopt;
}

std::expected<HttpsClient, std::string> HttpsClient::create(const ClientOptions& options) {
    if (!curl_ready()) return std::unexpected(std::string("the HTTPS client library could not be initialised"));
    CurlEasy handle(curl_easy_init());
    if (!handle) return std::unexpected(std::string("the HTTPS client could not be created"));
    if (options.proxy && !options.no_proxy) {
        const auto parsed = parse_absolute_url(*options.proxy);
        if (!parsed) return std::unexpected("invalid proxy URL " + *options.proxy + ": " + parsed.error());
        if (!proxy_scheme_supported(parsed->scheme))
            return std::unexpected("unsupported proxy scheme `" + parsed->scheme + "` in " + *options.proxy);
    }
    return HttpsClient(std::move(handle), options);
}

std::expected<ResponseHead, std::string> HttpsClient::get(const std::string& url, const HeaderList& headers,
                                                          const OnHead& on_head, const OnBody& on_body) {
    CURL* h = handle_.get();
    curl_easy_reset(h);
    std::array<char, CURL_ERROR_SIZE> error{};
    CurlSlist header_lines;
    for (const auto& header : headers) {
        // "Name;" is libcurl's way of sending a header with an empty value.
        const std::string line = header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
        if (!header_lines.append(line.c_str())) return std::unexpected(std::string("out of memory"));
    }
    Transfer transfer{&on_head, &on_body, h, {}, false, false};

    bool ok = true;
    const auto set = [&](CURLoption option, auto value) {
        if (ok && curl_easy_setopt(h, option, value) != CURLE_OK) ok = false;
    };
    set(CURLOPT_ERRORBUFFER, error.data());
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_HTTPGET, 1L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, kMaxRedirects);
    set(CURLOPT_USERAGENT, options_.user_agent.c_str());
    set(CURLOPT_HTTPHEADER, header_lines.get());
    set(CURLOPT_BUFFERSIZE, kReceiveBuffer);
    set(CURLOPT_HEADERFUNCTION, &on_header_line);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
    set(CURLOPT_WRITEFUNCTION, &on_body_bytes);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    if (options_.timeout) set(CURLOPT_TIMEOUT_MS, static_cast<long>(options_.timeout->count()));
    if (options_.no_proxy) {
        // An empty proxy alone would still let libcurl read the proxy variables of the environment.
        set(CURLOPT_PROXY, "");
        set(CURLOPT_NOPROXY, "*");
    } else if (options_.proxy) {
        set(CURLOPT_PROXY, options_.proxy->c_str());
    }
    if (options_.accept_invalid_certs) set(CURLOPT_SSL_VERIFYPEER, 0L);
    if (options_.accept_invalid_hostnames) set(CURLOPT_SSL_VERIFYHOST, 0L);
    if (!options_.trust_anchor.empty()) set(CURLOPT_CAINFO, options_.trust_anchor.c_str());
    if (!ok) return std::unexpected(std::string("the HTTPS client refused its settings"));

    const CURLcode rc = curl_easy_perform(h);
    if (transfer.stopped) return transfer.head;
    if (rc != CURLE_OK) {
        // The callers tell a failed request from a body that broke off after its head.
        if (transfer.final_head_complete) transfer.deliver_head();
        return std::unexpected(describe(rc, error.data()));
    }
    transfer.deliver_head();
    return transfer.head;
}

}  // namespace vantil::net
