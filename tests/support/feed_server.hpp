#pragma once
// Where the loopback test servers of feed_server.py listen, and how to script their replies.

#include <string>
#include <string_view>
#include <vector>

namespace vantil::test {

struct FeedServerPorts {
    int main = 0;          // test CA, 127.0.0.1 / localhost / feed.proxy.test
    int wronghost = 0;     // test CA, wrong.example only
    int otherca = 0;       // an unrelated CA
    int plain = 0;         // plain HTTP
    int proxy = 0;         // CONNECT proxy
    int mute = 0;          // accepts connections, never answers
    int tlsproxy = 0;      // the CONNECT proxy over TLS (an https:// proxy), test CA
    int othercaproxy = 0;  // the same, certificate by an unrelated CA
    int clientcert = 0;    // as main, but requires a client certificate (TLS 1.3 when spoken)
    int clientcert12 = 0;  // the same, at most TLS 1.2
    int tls13only = 0;     // as main, only TLS 1.3
    int tls12only = 0;     // as main, only TLS 1.2
};

// Read once from the fixtures folder; throws when the server is not running.
const FeedServerPorts& feed_server();

// URL-safe Base64 without padding, as the server's /json/ and /require/ paths take it.
std::string b64url(std::string_view bytes);

// "https://localhost:PORT" + path (the main server unless another port is given). A host name
// rather than 127.0.0.1: Schannel matches only DNS names when it verifies against a given CA.
std::string https_url(std::string_view path, int port = 0);
// A path that makes the server answer 200 with this JSON text.
std::string json_path(std::string_view json_text);

// The Base64 text of a file of the feed fixtures (FIXTURES/feed), as the settings and the feed
// carry keys and signatures.
std::string feed_fixture_base64(std::string_view name);

// What the scripted servers were asked below one fresh /log/TOKEN/ prefix, so that a test sees
// which requests the code under test made; the log goes with the object.
class RequestLog {
  public:
    RequestLog();
    ~RequestLog();
    RequestLog(RequestLog&& other) noexcept;
    RequestLog& operator=(RequestLog&&) = delete;

    // https_url of `path` below the prefix.
    [[nodiscard]] std::string url(std::string_view path, int port = 0) const;
    // Every request so far, in order, as "GET /PATH" with the path as given to url().
    [[nodiscard]] std::vector<std::string> requests() const;

  private:
    std::string token_;
};

// The test CA as a path the code under test opens (a Z: path under Wine).
std::string test_ca();

}  // namespace vantil::test
