#include "support/feed_server.hpp"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "support/test_paths.hpp"

namespace vantil::test {

const FeedServerPorts& feed_server() {
    static const FeedServerPorts ports = [] {
        const auto doc = nlohmann::json::parse(read_text(fixture("feed-server.json")));
        return FeedServerPorts{doc.at("main").get<int>(), doc.at("wronghost").get<int>(), doc.at("otherca").get<int>(),
                               doc.at("plain").get<int>(), doc.at("proxy").get<int>(), doc.at("mute").get<int>()};
    }();
    return ports;
}

std::string b64url(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
    } else if (i + 2 == bytes.size()) {
        const unsigned v =
            (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
    }
    return out;
}

std::string https_url(std::string_view path, int port) {
    return "https://localhost:" + std::to_string(port == 0 ? feed_server().main : port) + std::string(path);
}

std::string json_path(std::string_view json_text) {
    return "/json/" + b64url(json_text);
}

std::string test_ca() {
    return fixture("tls/ca.pem").string();
}

}  // namespace vantil::test
