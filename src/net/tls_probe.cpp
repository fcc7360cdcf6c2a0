#include "net/tls_probe.hpp"

#include <array>

#ifndef _WIN32
#include <poll.h>
#endif

#include "os/random_bytes.hpp"

namespace vantil::net {
namespace {

// Enough for a server on the other side of the world and a proxy between; the request itself
// already failed, so this only delays its message.
constexpr std::chrono::seconds kProbeTime{5};

}  // namespace

ProbeConnection::ProbeConnection(CurlEasy handle)
    : handle_(std::move(handle)), deadline_(std::chrono::steady_clock::now() + kProbeTime) {}

std::unique_ptr<ProbeConnection> ProbeConnection::open(const ProbeRoute& route) {
    CurlEasy handle(curl_easy_init());
    if (!handle) return nullptr;
    CURL* const h = handle.get();
    // A plain http URL: libcurl then connects (and tunnels through a proxy) without TLS of its own.
    const std::string url = "http://" + route.host + ":" + std::to_string(route.port) + "/";
    bool ok = true;
    const auto set = [&](CURLoption option, auto value) {
        if (ok && curl_easy_setopt(h, option, value) != CURLE_OK) ok = false;
    };
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_CONNECT_ONLY, 1L);
    set(CURLOPT_HTTPPROXYTUNNEL, 1L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http");
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::chrono::milliseconds(kProbeTime).count()));
    if (!ok || (route.set_proxy && !route.set_proxy(h))) return nullptr;
    if (curl_easy_perform(h) != CURLE_OK) return nullptr;
    return std::unique_ptr<ProbeConnection>(new ProbeConnection(std::move(handle)));
}

bool ProbeConnection::wait(bool for_reading) {
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(handle_.get(), CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD)
        return false;
    const auto left = deadline_ - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return false;
    const int timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    // poll, not select: an fd_set holds no descriptor from FD_SETSIZE on, and a process with many
    // files open may well have its sockets there.
    pollfd entry{};
    entry.fd = socket;
    entry.events = for_reading ? POLLIN : POLLOUT;
#ifdef _WIN32
    const int ready = WSAPoll(&entry, 1, timeout);
#else
    const int ready = poll(&entry, 1, timeout);
#endif
    return ready > 0;
}

bool ProbeConnection::send(std::span<const unsigned char> bytes) {
    while (!bytes.empty()) {
        size_t sent = 0;
        const CURLcode rc = curl_easy_send(handle_.get(), bytes.data(), bytes.size(), &sent);
        if (rc == CURLE_AGAIN) {
            if (!wait(false)) return false;
            continue;
        }
        if (rc != CURLE_OK) return false;
        bytes = bytes.subspan(sent);
    }
    return true;
}

std::vector<unsigned char> ProbeConnection::receive() {
    std::array<unsigned char, 16384> buffer{};
    for (;;) {
        size_t got = 0;
        const CURLcode rc = curl_easy_recv(handle_.get(), buffer.data(), buffer.size(), &got);
        if (rc == CURLE_AGAIN) {
            if (!wait(true)) return {};
            continue;
        }
        if (rc != CURLE_OK) return {};
        return std::vector<unsigned char>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
    }
}

ServerVersions ask_versions(const ProbeRoute& route, const std::vector<std::uint16_t>& versions) {
    ServerVersions found;
    for (const auto version : versions) {
        std::array<unsigned char, 64> random{};
        if (!os::fill_random_bytes(random)) break;
        const auto connection = ProbeConnection::open(route);
        if (!connection) break;  // the next would fare no better
        if (!connection->send(probe_client_hello(version, route.host, random))) continue;
        TlsRecordReader answer;
        std::optional<bool> speaks;
        while (!speaks && !answer.done()) {
            const auto bytes = connection->receive();
            if (bytes.empty()) break;
            answer.feed(bytes);
            speaks = speaks_version(answer, version);
        }
        if (speaks) (*speaks ? found.spoken : found.refused).push_back(version);
    }
    return found;
}

}  // namespace vantil::net
