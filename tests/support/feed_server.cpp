/*
 * Builds the URLs that tests send to the loopback servers and reads back what was requested. Ports
 * come from a JSON fixture, https_url joins one to a path, and json_path packs a whole reply into
 * the path. A RequestLog puts its token into its URLs and later reads the file of that name under
 * requests/.
 */
#include "support/feed_server.hpp"

#include <array>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "os/random_bytes.hpp"
#include "support/test_paths.hpp"
#include "update/signature/base64.hpp"

namespace vantil::test {

const FeedServerPorts& feed_server() {
    // Parsed on the first call only; if that throws, the static stays unset and the next call
    // tries again.
    static const FeedServerPorts ports = [] {
        const auto doc = nlohmann::json::parse(read_text(fixture("feed-server.json")));
        return FeedServerPorts{
            doc.at("main").get<int>(),         doc.at("wronghost").get<int>(),    doc.at("otherca").get<int>(),
            doc.at("plain").get<int>(),        doc.at("proxy").get<int>(),        doc.at("mute").get<int>(),
            doc.at("tlsproxy").get<int>(),     doc.at("othercaproxy").get<int>(), doc.at("clientcert").get<int>(),
            doc.at("clientcert12").get<int>(), doc.at("tls13only").get<int>(),    doc.at("tls12only").get<int>()};
    }();
    return ports;
}

std::string b64url(std::string_view bytes) {
    std::string out =
        update::base64_encode(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    while (!out.empty() && out.back() == '=') out.pop_back();
    // A "/" would split the path: bytes FB FF encode as "+/8=" and leave here as "-_8".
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

RequestLog::RequestLog() {
    // Random, since test programs run side by side against the same server.
    std::array<unsigned char, 12> bytes{};
    if (!os::fill_random_bytes(bytes)) throw std::runtime_error("no random bytes for a request log");
    static constexpr char kHex[] = "0123456789abcdef";
    for (const unsigned char b : bytes) {
        token_ += kHex[b >> 4];
        token_ += kHex[b & 0xF];
    }
}

RequestLog::~RequestLog() {
    std::error_code ignored;
    // An empty token marks a moved-from object; without the test the path would name the requests
    // folder itself. The error code keeps a missing file from throwing.
    if (!token_.empty()) std::filesystem::remove(fixture("requests/" + token_), ignored);
}

RequestLog::RequestLog(RequestLog&& other) noexcept : token_(std::move(other.token_)) {
    // A moved-from string may keep its text, and two destructors would then remove one log.
    other.token_.clear();
}

std::string RequestLog::url(std::string_view path, int port) const {
    return https_url("/log/" + token_ + std::string(path), port);
}

std::vector<std::string> RequestLog::requests() const {
    std::vector<std::string> lines;
    std::ifstream in(fixture("requests/" + token_));
    // A file that does not open yields an empty list.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string test_ca() {
    return fixture("tls/ca.pem").string();
}

}  // namespace vantil::test
