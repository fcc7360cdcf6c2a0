#include <list>
#include <string_view>

#include <openssl/ssl.h>

#include "net/tls_watch.hpp"

namespace vantil::net {

struct TlsWatch::State {
    // One per TLS connection of the transfer, in order: an https proxy's first, the server's last.
    std::list<TlsSighting> connections;
};

namespace {

void on_message(int write_p, int /*version*/, int content_type, const void* buf, size_t len, SSL* /*ssl*/, void* arg) {
    auto* seen = static_cast<TlsSighting*>(arg);
    const std::span<const unsigned char> bytes(static_cast<const unsigned char*>(buf), len);
    if (content_type == SSL3_RT_HANDSHAKE && !bytes.empty()) {
        if (write_p != 0 && bytes[0] == kClientHello && !seen->offer) seen->offer = client_hello_offer(bytes);
        if (write_p == 0 && bytes[0] == kServerHello && !seen->server_version)
            seen->server_version = server_hello_version(bytes);
        if (write_p == 0 && bytes[0] == kCertificateRequest) seen->certificate_requested = true;
    } else if (content_type == SSL3_RT_ALERT && bytes.size() == 2 && bytes[0] == SSL3_AL_FATAL) {
        auto& alert = write_p != 0 ? seen->alert_sent : seen->alert_received;
        if (!alert) alert = bytes[1];
    }
}

CURLcode on_context(CURL* /*handle*/, void* context, void* user) {
    auto* connections = static_cast<std::list<TlsSighting>*>(user);
    auto* ctx = static_cast<SSL_CTX*>(context);
    // libcurl sets its own message callback only for a verbose transfer, which this never is.
    SSL_CTX_set_msg_callback(ctx, &on_message);
    SSL_CTX_set_msg_callback_arg(ctx, &connections->emplace_back());
    return CURLE_OK;
}

bool library_is_openssl() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return info != nullptr && info->ssl_version != nullptr &&
           std::string_view(info->ssl_version).starts_with("OpenSSL");
}

}  // namespace

TlsWatch::TlsWatch() : state_(std::make_unique<State>()) {}
TlsWatch::~TlsWatch() = default;

bool TlsWatch::attach(CURL* handle) {
    // Another TLS library would hand over a context of another kind: nothing is seen then.
    if (!library_is_openssl()) return true;
    return curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &on_context) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, static_cast<void*>(&state_->connections)) == CURLE_OK;
}

TlsSighting TlsWatch::sighting(const ProbeRoute& /*route*/) {
    return state_->connections.empty() ? TlsSighting{} : state_->connections.back();
}

}  // namespace vantil::net
