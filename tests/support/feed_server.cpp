#include "support/feed_server.hpp"

#include <span>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "support/test_paths.hpp"
#include "update/signature/base64.hpp"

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
    std::string out =
        update::base64_encode(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    while (!out.empty() && out.back() == '=') out.pop_back();
    for (auto& c : out) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    return out;
}

std::string https_url(std::string_view path, int port) {
    return "https://localhost:" + std::to_string(port == 0 ? feed_server().main : port) + std::string(path);
}

std::string json_path(std::string_view json_text) {
    return "/json/" + b64url(json_text);
}

std::string feed_fixture_base64(std::string_view name) {
    return update::base64_encode(read_file(fixture("feed/" + std::string(name))));
}

std::string test_ca() {
    return fixture("tls/ca.pem").string();
}

}  // namespace vantil::test
