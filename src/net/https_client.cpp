#include "net/https_client.hpp"

#include <array>
#include <climits>
#include <cstdlib>

#include "net/http_status.hpp"
#include "net/no_proxy.hpp"
#include "net/system_proxy.hpp"
#include "net/tls_probe.hpp"
#include "net/tls_refusal.hpp"
#include "net/tls_watch.hpp"
#include "net/url.hpp"
#include "os/excerpt.hpp"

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

// Quoted outside input: without credentials, and short.
std::string quoted(std::string_view url) {
    return "`" + os::excerpt(redact_url(url)) + "`";
}

// libcurl's own texts name hosts, not credentials; this keeps it so should one ever quote them.
std::string without_credentials(std::string text, std::initializer_list<std::string_view> urls) {
    for (const auto url : urls) {
        const auto secret = url_credentials(url).value_or(std::string_view());
        if (secret.empty()) continue;
        for (auto pos = text.find(secret); pos != std::string::npos; pos = text.find(secret, pos + 3))
            text.replace(pos, secret.size(), "***");
    }
    return text;
}

bool is_credential_header(std::string_view name) {
    return header_name_equals(name, "Authorization") || header_name_equals(name, "Cookie") ||
           header_name_equals(name, "Proxy-Authorization");
}

bool is_tls_failure(CURLcode code) {
    return code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CONNECT_ERROR || code == CURLE_SSL_CERTPROBLEM ||
           code == CURLE_SSL_CIPHER || code == CURLE_SSL_CACERT_BADFILE || code == CURLE_SSL_ISSUER_ERROR ||
           code == CURLE_SSL_PINNEDPUBKEYNOTMATCH;
}

// The codes a handshake the server refused ends with: during the handshake, or, when the server
// refuses the client's last flight of TLS 1.3 after it seemed done, at the first send or read (or
// at the address lookup of the socket it already closed).
bool is_refused_handshake(CURLcode code) {
    return code == CURLE_SSL_CONNECT_ERROR || code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR ||
           code == CURLE_GOT_NOTHING;
}

// The scheme of a proxy URL as libcurl reads it: http when it names none.
std::string proxy_scheme(std::string_view url) {
    const auto end = url.find("://");
    if (end == std::string_view::npos) return "http";
    std::string scheme(url.substr(0, end));
    for (auto& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return scheme;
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

// The proxy variables libcurl itself reads for a URL of this scheme, first one set wins.
std::optional<std::string> environment_proxy(std::string_view scheme) {
    static constexpr const char* kHttps[] = {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};
    static constexpr const char* kHttp[] = {"http_proxy", "all_proxy", "ALL_PROXY"};
    const std::span<const char* const> names =
        scheme == "https" ? std::span<const char* const>(kHttps) : std::span<const char* const>(kHttp);
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return std::string(value);
    }
    return std::nullopt;
}

// The exemption list libcurl reads, first one set wins.
std::optional<std::string> environment_no_proxy() {
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return std::string(value);
    }
    return std::nullopt;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

std::string size_text(std::uint64_t bytes) {
    if (bytes >= (std::uint64_t{1} << 30) && bytes % (std::uint64_t{1} << 30) == 0)
        return std::to_string(bytes >> 30) + " GiB";
    if (bytes >= (std::uint64_t{1} << 20) && bytes % (std::uint64_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

struct Transfer {
    Transfer(const HttpsClient::OnHead* on_head, const HttpsClient::OnBody* on_body,
             const std::optional<BodyLimit>* limit)
        : on_head(on_head), on_body(on_body), limit(limit) {}
    const HttpsClient::OnHead* on_head;
    const HttpsClient::OnBody* on_body;
    CURL* handle = nullptr;  // the hop's own, while it runs
    const std::optional<BodyLimit>* limit;
    ResponseHead head;
    bool head_seen = false;
    bool status_line_seen = false;     // a response has begun
    bool final_head_complete = false;  // the last response's head has ended; its body may follow
    std::string location;              // of the current response, as sent
    std::string followed_location;     // of the redirect this response asks for, as sent
    bool redirect = false;             // the head asked for a redirect; the next hop follows it
    bool chunked = false;
    bool stopped = false;
    std::uint64_t received = 0;
    std::string limit_error;

    // Called at the end of the final head, or after the transfer when none ended.
    bool deliver_head() {
        if (head_seen) return !stopped;
        head_seen = true;
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        head.status = status;
        if (*on_head && !(*on_head)(head)) {
            stopped = true;
            return false;
        }
        // A body the caller wants is refused before it is read when its announced length alone
        // passes the limit (a chunked body's length is told by its chunks only).
        curl_off_t announced = -1;
        if (*limit && !chunked &&
            curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced >= 0 &&
            static_cast<std::uint64_t>(announced) > (*limit)->bytes) {
            limit_error = "the " + (*limit)->what + " announces " + std::to_string(announced) +
                          " bytes, more than the limit of " + size_text((*limit)->bytes);
            return false;
        }
        return true;
    }
};

size_t on_header_line(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (t->head_seen) return line.size();  // trailers after a chunked body
    // Every response (redirects, proxy CONNECT replies, 1xx) starts with a status line; only the
    // headers of the last one are kept.
    if (line.starts_with("HTTP/")) {
        t->status_line_seen = true;
        t->head.headers.clear();
        t->location.clear();
        t->chunked = false;
        return line.size();
    }
    // libcurl ends a head at any line that starts with CR or LF, whatever follows on it.
    if (line.starts_with('\r') || line.starts_with('\n')) {
        // A redirect ends here: its body is not read, and the next hop is a request of its own.
        // Any other head past 1xx is the final one.
        long status = 0;
        curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 300 && status <= 399 && !t->location.empty()) {
            t->followed_location = t->location;
            t->redirect = true;
            return 0;
        } else if (status >= 200) {
            t->final_head_complete = true;
            if (!t->deliver_head()) return 0;
        }
        return line.size();
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0) {
        const auto name = line.substr(0, colon);
        const auto value = trim(line.substr(colon + 1));
        if (header_name_equals(name, "Location")) t->location = std::string(value);
        if (header_name_equals(name, "Transfer-Encoding")) t->chunked = true;
        t->head.headers.push_back(Header{std::string(name), std::string(value)});
    }
    return line.size();
}

size_t on_body_bytes(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    if (!t->deliver_head()) return CURL_WRITEFUNC_ERROR;
    t->received += length;
    if (*t->limit && t->received > (*t->limit)->bytes) {
        t->limit_error = "the " + (*t->limit)->what + " is longer than the limit of " + size_text((*t->limit)->bytes);
        return CURL_WRITEFUNC_ERROR;
    }
    if (*t->on_body && !(*t->on_body)(std::span(reinterpret_cast<const unsigned char*>(data), length))) {
        t->stopped = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return length;
}

// libcurl takes its time-outs as a long number of milliseconds (32 bits on Windows), where zero
// means none: a set time-out is at least 1 ms and at most what a long holds.
long as_curl_ms(std::chrono::milliseconds duration) {
    if (duration.count() < 1) return 1;
    if (duration.count() > LONG_MAX) return LONG_MAX;
    return static_cast<long>(duration.count());
}

}  // namespace

std::string describe(const ProxyUse& proxy) {
    switch (proxy.source) {
        case ProxyUse::Source::None:
            return proxy.detail.empty() ? "no proxy" : "no proxy (" + proxy.detail + ")";
        case ProxyUse::Source::Disabled:
            return "no proxy (switched off)";
        case ProxyUse::Source::Exempted:
            return "no proxy (exempted by NO_PROXY)";
        case ProxyUse::Source::Explicit:
            return "proxy " + proxy.url + " (given)";
        case ProxyUse::Source::Environment:
            return "proxy " + proxy.url + " (from the environment, unless NO_PROXY exempts the host)";
        case ProxyUse::Source::System:
            return "proxy " + proxy.url + " (from the system's Internet settings" +
                   (proxy.detail.empty() ? "" : "; " + proxy.detail) + ")";
    }
    return "no proxy";
}

std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name) {
    for (const auto& h : headers) {
        if (header_name_equals(h.name, name)) return std::string_view(h.value);
    }
    return std::nullopt;
}

std::expected<HttpsClient, std::string> HttpsClient::create(const ClientOptions& options) {
    if (!curl_ready()) return std::unexpected(std::string("the HTTPS client library could not be initialised"));
    CurlShare share(curl_share_init());
    if (!share) return std::unexpected(std::string("the HTTPS client could not be created"));
    for (const auto data : {CURL_LOCK_DATA_SSL_SESSION, CURL_LOCK_DATA_DNS}) {
        if (curl_share_setopt(share.get(), CURLSHOPT_SHARE, data) != CURLSHE_OK)
            return std::unexpected(std::string("the HTTPS client could not be created"));
    }
    if (options.proxy && !options.no_proxy) {
        const auto parsed = parse_absolute_url(*options.proxy);
        if (!parsed)
            return std::unexpected("invalid proxy URL " + quoted(*options.proxy) + ": " +
                                   without_credentials(parsed.error(), {*options.proxy}));
        if (!proxy_scheme_supported(parsed->scheme))
            return std::unexpected("unsupported proxy scheme `" + os::excerpt(parsed->scheme) + "` in " +
                                   quoted(*options.proxy));
    }
    return HttpsClient(std::move(share), options);
}

namespace {

// The proxy for one request: chosen again for every hop of a redirect, since the system's
// bypass list and configuration script decide per host.
struct ProxyChoice {
    ProxyUse use;
    std::optional<std::string> proxy;  // set as CURLOPT_PROXY, with NO_PROXY empty
    bool disabled = false;             // no proxy at all, not even the environment's
};

ProxyChoice choose_proxy(const ClientOptions& options, const ParsedUrl& target) {
    if (options.no_proxy) return {{ProxyUse::Source::Disabled, {}}, std::nullopt, true};
    // A given proxy carries every request: the environment's NO_PROXY list does not apply.
    if (options.proxy) return {{ProxyUse::Source::Explicit, os::excerpt(redact_url(*options.proxy))}, *options.proxy};
    // libcurl reads the environment itself, NO_PROXY included, for each request. A host the list
    // exempts goes without a proxy, and is reported so.
    if (const auto from_environment = environment_proxy(target.scheme)) {
        if (const auto list = environment_no_proxy(); list && no_proxy_exempts(*list, target.host).value_or(false))
            return {{ProxyUse::Source::Exempted, {}}, std::nullopt, true};
        return {{ProxyUse::Source::Environment, os::excerpt(redact_url(*from_environment))}, std::nullopt};
    }
    if (const auto system = read_system_proxy_settings()) {
        auto automatic = auto_proxy_for(*system, target.text);
        std::optional<std::string> picked;
        std::string detail;
        if (automatic.decided) {
            picked = std::move(automatic.proxy);
            detail = picked ? "the configuration script decided" : "the configuration script said DIRECT";
        } else if (!system->servers.empty()) {
            picked = pick_system_proxy(*system, target.scheme, target.host, port_of(target));
            const std::string manual = picked ? "the manual proxy decided" : "the manual proxy's bypass list decided";
            detail = automatic.failure.empty() ? manual : automatic.failure + "; " + manual;
        } else {
            detail = automatic.failure;
        }
        if (picked) {
            ProxyUse use{ProxyUse::Source::System, os::excerpt(redact_url(*picked)), std::move(detail)};
            return {std::move(use), std::move(picked)};
        }
        if (!detail.empty()) return {{ProxyUse::Source::None, {}, std::move(detail)}, std::nullopt};
    }
    return {{ProxyUse::Source::None, {}}, std::nullopt};
}

// Why the server refused the handshake, when what was seen tells; none otherwise.
std::optional<std::string> explain_refused_handshake(TlsWatch& watch, const ProbeRoute& route) {
    const TlsSighting seen = watch.sighting(route);
    if (versions_refused(seen)) return describe_version_refusal(seen, ask_versions(route, versions_to_ask(seen)));
    // A server that asks and takes no for an answer gets on; one that refuses says so after the
    // client's empty answer. An alert of this side's own is about the server's certificate.
    if (seen.certificate_requested && !seen.alert_sent) return std::string(kClientCertificateRefusal);
    return std::nullopt;
}

// The proxy a request took, set again on another handle to reach the same server: the
// environment's is named, since libcurl would read another variable for a plain URL.
std::function<bool(CURL*)> same_proxy(const ClientOptions& options, const ProxyChoice& choice,
                                      const ParsedUrl& target) {
    std::optional<std::string> proxy;
    if (!choice.disabled) {
        proxy = choice.proxy;
        if (!proxy && choice.use.source == ProxyUse::Source::Environment) proxy = environment_proxy(target.scheme);
    }
    return [proxy, anchor = options.trust_anchor](CURL* h) {
        bool ok = curl_easy_setopt(h, CURLOPT_PROXY, proxy ? proxy->c_str() : "") == CURLE_OK &&
                  curl_easy_setopt(h, CURLOPT_NOPROXY, proxy ? "" : "*") == CURLE_OK;
        if (ok && !anchor.empty()) ok = curl_easy_setopt(h, CURLOPT_PROXY_CAINFO, anchor.c_str()) == CURLE_OK;
        return ok;
    };
}

// One request, no redirect followed; `transfer.redirect` tells when the reply asks for one.
std::expected<ResponseHead, std::string> perform(CURLSH* share, const ClientOptions& options_, ProxyUse& proxy_used_,
                                                 const ParsedUrl& target, const HeaderList& headers, bool same_origin,
                                                 std::optional<std::chrono::milliseconds> timeout, Transfer& transfer) {
    std::array<char, CURL_ERROR_SIZE> error{};
    // Made before the handle, which tells it of the handshake until the handle is gone.
    TlsWatch tls_watch;
    CurlSlist header_lines;
    for (const auto& header : headers) {
        if (!same_origin && is_credential_header(header.name)) continue;
        // "Name;" is libcurl's way of sending a header with an empty value.
        const std::string line = header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
        if (!header_lines.append(line.c_str())) return std::unexpected(std::string("out of memory"));
    }
    // A handle of its own for every hop, never one reset and used again: libcurl 7.88.1 keeps a
    // pointer to the last header of the previous transfer across a reset and appends to it,
    // after that header was freed, when the next answer starts with a folded line. The share
    // keeps the TLS sessions and names a reused handle kept; no connection outlives a redirect
    // either way, since its transfer ends with its head. Made after the buffers it points to, so
    // that it goes first.
    const CurlEasy handle(curl_easy_init());
    if (!handle) return std::unexpected(std::string("the HTTPS client could not be created"));
    CURL* const h = handle.get();
    transfer.handle = h;

    bool ok = true;
    const auto set = [&](CURLoption option, auto value) {
        if (ok && curl_easy_setopt(h, option, value) != CURLE_OK) ok = false;
    };
    set(CURLOPT_SHARE, share);
    set(CURLOPT_ERRORBUFFER, error.data());
    set(CURLOPT_URL, target.text.c_str());
    set(CURLOPT_HTTPGET, 1L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, options_.https_only ? "https" : "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_USERAGENT, options_.user_agent.c_str());
    set(CURLOPT_HTTPHEADER, header_lines.get());
    set(CURLOPT_BUFFERSIZE, kReceiveBuffer);
    set(CURLOPT_HEADERFUNCTION, &on_header_line);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
    set(CURLOPT_WRITEFUNCTION, &on_body_bytes);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    if (timeout) set(CURLOPT_TIMEOUT_MS, as_curl_ms(*timeout));
    set(CURLOPT_CONNECTTIMEOUT_MS, as_curl_ms(options_.connect_timeout));
    set(CURLOPT_LOW_SPEED_LIMIT, options_.low_speed.bytes_per_second);
    set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(options_.low_speed.stretch.count()));

    const ProxyChoice choice = choose_proxy(options_, target);
    proxy_used_ = choice.use;
    const std::string proxy = choice.proxy.value_or(std::string());
    if (choice.disabled) {
        // An empty proxy alone would still let libcurl read the proxy variables of the environment.
        set(CURLOPT_PROXY, "");
        set(CURLOPT_NOPROXY, "*");
    } else if (choice.proxy) {
        set(CURLOPT_PROXY, proxy.c_str());
        set(CURLOPT_NOPROXY, "");
    }
    if (options_.accept_invalid_certs) set(CURLOPT_SSL_VERIFYPEER, 0L);
    if (options_.accept_invalid_hostnames) set(CURLOPT_SSL_VERIFYHOST, 0L);
    if (!options_.trust_anchor.empty()) {
        // The given anchor vouches for an https:// proxy as well as for the server.
        set(CURLOPT_CAINFO, options_.trust_anchor.c_str());
        set(CURLOPT_PROXY_CAINFO, options_.trust_anchor.c_str());
    }
    if (ok && target.scheme == "https") ok = tls_watch.attach(h);
    if (!ok) return std::unexpected(std::string("the HTTPS client refused its settings"));

    const CURLcode rc = curl_easy_perform(h);
    if (transfer.redirect) return transfer.head;
    if (!transfer.limit_error.empty()) return std::unexpected(transfer.limit_error);
    if (transfer.stopped) return transfer.head;
    if (rc != CURLE_OK) {
        // The callers tell a failed request from a body that broke off after its head.
        if (transfer.final_head_complete) transfer.deliver_head();
        if (!transfer.limit_error.empty()) return std::unexpected(transfer.limit_error);
        // During a transfer libcurl gives this code only for a header line it cannot store: one
        // without a colon, or a folded line with no header before it.
        if (rc == CURLE_BAD_FUNCTION_ARGUMENT && transfer.status_line_seen && !transfer.final_head_complete)
            return std::unexpected(std::string("the response head holds a malformed line"));
        std::string text = describe(rc, error.data());
        long connect_code = 0;
        const bool tunnel_answered =
            curl_easy_getinfo(h, CURLINFO_HTTP_CONNECTCODE, &connect_code) == CURLE_OK && connect_code != 0;
        const bool https_proxy = !proxy_used_.url.empty() && proxy_scheme(proxy_used_.url) == "https";
        if (!proxy_used_.url.empty() && connect_code >= 300) {
            text = "the proxy " + proxy_used_.url + " refused the tunnel with status " +
                   status_with_reason(connect_code) + " (" + text + ")";
        } else if (https_proxy && !tunnel_answered && is_tls_failure(rc)) {
            // Before the tunnel answered, a TLS failure is the proxy's, not the server's.
            text = (rc == CURLE_PEER_FAILED_VERIFICATION
                        ? "the certificate of the proxy " + proxy_used_.url + " was refused: "
                        : "TLS with the proxy " + proxy_used_.url + " failed: ") +
                   text;
        } else if (long status = 0; target.scheme == "https" && is_refused_handshake(rc) &&
                                    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 0 &&
                                    (!https_proxy || tunnel_answered)) {
            // No answer of the server's: a proxy's CONNECT reply is not one.
            const ProbeRoute route{target.host, port_of(target), same_proxy(options_, choice, target)};
            if (auto why = explain_refused_handshake(tls_watch, route)) text = std::move(*why);
        }
        return std::unexpected(without_credentials(std::move(text), {target.text, proxy}));
    }
    // libcurl ends a transfer without an error when the connection closes inside a head; what
    // came is no answer (a redirect's status and Location without the rest are none either).
    if (!transfer.final_head_complete)
        return std::unexpected(std::string("the connection ended before the end of the response head"));
    transfer.deliver_head();
    if (!transfer.limit_error.empty()) return std::unexpected(transfer.limit_error);
    return transfer.head;
}

}  // namespace

std::expected<ResponseHead, std::string> HttpsClient::get(const std::string& url, const HeaderList& headers,
                                                          const OnHead& on_head, const OnBody& on_body) {
    auto target = parse_absolute_url(url);
    if (!target)
        return std::unexpected("invalid URL " + quoted(url) + ": " + without_credentials(target.error(), {url}));
    if (options_.https_only && target->scheme != "https")
        return std::unexpected("refused " + quoted(url) +
                               ": only https is allowed unless insecure transport is switched on");

    // Redirects are followed here, one request per hop, rather than by libcurl: each hop gets the
    // proxy its own URL calls for. The overall time-out spans every hop.
    const auto started = std::chrono::steady_clock::now();
    // As libcurl does when it follows: credentials and cookies go to one origin only, the first
    // request's unless the caller names the one they belong to.
    const std::string credentials_origin = origin_of(options_.credentials_origin.value_or(target->text));
    for (long hop = 0;; ++hop) {
        const bool same_origin = !credentials_origin.empty() && origin_of(*target) == credentials_origin;
        std::optional<std::chrono::milliseconds> timeout;
        if (options_.timeout)
            timeout = *options_.timeout -
                      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        Transfer transfer(&on_head, &on_body, &options_.body_limit);
        auto result = perform(share_.get(), options_, proxy_used_, *target, headers, same_origin, timeout, transfer);
        if (!transfer.redirect) {
            if (result) result->url = target->text;
            return result;
        }
        const std::string next_url = resolve_reference(target->text, transfer.followed_location);
        if (next_url.empty())
            return std::unexpected("could not follow the redirect to " + quoted(transfer.followed_location));
        if (hop + 1 > kMaxRedirects)
            return std::unexpected(
                describe(CURLE_TOO_MANY_REDIRECTS,
                         ("Maximum (" + std::to_string(kMaxRedirects) + ") redirects followed").c_str()));
        target = parse_absolute_url(next_url);
        if (!target)
            return std::unexpected("invalid redirect URL " + quoted(next_url) + ": " +
                                   without_credentials(target.error(), {next_url}));
        if (options_.https_only && target->scheme != "https")
            return std::unexpected("refused a redirect to " + quoted(next_url) +
                                   ": redirects must stay on https unless insecure transport is switched on");
    }
}

}  // namespace vantil::net
