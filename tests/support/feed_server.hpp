#pragma once
// Where the loopback test servers of feed_server.py listen, and how to script their replies.

#include <string>
#include <string_view>

namespace vantil::test {

struct FeedServerPorts {
    int main = 0;       // test CA, 127.0.0.1 / localhost / feed.proxy.test
    int wronghost = 0;  // test CA, wrong.example only
    int otherca = 0;    // an unrelated CA
    int plain = 0;      // plain HTTP
    int proxy = 0;      // CONNECT proxy
    int mute = 0;       // accepts connections, never answers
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

// The test CA as a path the code under test opens (a Z: path under Wine).
std::string test_ca();

}  // namespace vantil::test
