// The HTTPS client's redirect handling against a scripted server: a loopback listener in this
// process answers the client's requests, one after another, with the answers the input holds,
// whatever they are (broken heads, folded lines, redirects anywhere, CONNECT replies). The
// client goes through it as its proxy, so that every hop, to any host, reaches it.
//
// Input: one byte of switches, then the answers separated by "\n===\n".
//   bit 0: keep a connection open after an answer (framing decides), else close it
//   bit 1: stop after the head;  bit 2: a body limit of 64 bytes
// Properties beside "no crash": the head is told once and before any body; no final answer
// still asks for a redirect.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fuzz_support.hpp"
#include "net/https_client.hpp"

using namespace vantil;

namespace {

constexpr std::string_view kSeparator = "\n===\n";
constexpr std::size_t kMaxAnswers = 16;
// A kept connection that the client leaves idle this long after an answer is closed: it waits
// for more of a body than the answer framed.
constexpr auto kIdleAfterAnswer = std::chrono::milliseconds(30);

struct Script {
    std::vector<std::string> answers;
    std::size_t next = 0;
    bool keep = false;
    std::uint64_t generation = 0;
};

// One thread serves every connection with poll; connections of an earlier input are dropped.
class ScriptedServer {
  public:
    ScriptedServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        fuzz::require(listener_ >= 0 && ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                          ::listen(listener_, 64) == 0 &&
                          ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0,
                      "the scripted server listens");
        port_ = ntohs(address.sin_port);
        std::thread([this] { run(); }).detach();
    }

    [[nodiscard]] int port() const { return port_; }

    void load(std::vector<std::string> answers, bool keep) {
        const std::lock_guard lock(mutex_);
        script_.answers = std::move(answers);
        script_.next = 0;
        script_.keep = keep;
        ++script_.generation;
    }

  private:
    struct Connection {
        int fd;
        std::uint64_t generation;
        std::string received;
        std::chrono::steady_clock::time_point answered{};
    };

    void run() {
        std::vector<Connection> connections;
        for (;;) {
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (const auto& c : connections) fds.push_back({c.fd, POLLIN, 0});
            ::poll(fds.data(), fds.size(), 5);
            const std::lock_guard lock(mutex_);
            if (fds[0].revents & POLLIN) {
                const int fd = ::accept(listener_, nullptr, nullptr);
                if (fd >= 0) connections.push_back({fd, script_.generation, {}, {}});
            }
            const auto now = std::chrono::steady_clock::now();
            for (std::size_t i = 0; i < connections.size(); ++i) {
                auto& c = connections[i];
                bool open = c.generation == script_.generation;
                if (open && i + 1 < fds.size() && (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) open = serve(c);
                if (open && c.received.empty() && c.answered != std::chrono::steady_clock::time_point{} &&
                    now - c.answered > kIdleAfterAnswer)
                    open = false;
                if (!open) {
                    ::close(c.fd);
                    connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
                    fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                    --i;
                }
            }
        }
    }

    // Reads what arrived and answers each complete request head; false to close.
    bool serve(Connection& c) {
        char buffer[4096];
        const auto got = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (got <= 0) return false;
        c.received.append(buffer, static_cast<std::size_t>(got));
        // A TLS handshake after a CONNECT, or anything else that is no request, ends here.
        if (c.received[0] < 'A' || c.received[0] > 'Z') return false;
        for (auto end = c.received.find("\r\n\r\n"); end != std::string::npos; end = c.received.find("\r\n\r\n")) {
            c.received.erase(0, end + 4);
            if (script_.next >= script_.answers.size()) return false;
            const std::string& answer = script_.answers[script_.next++];
            for (std::size_t sent = 0; sent < answer.size();) {
                const auto n = ::send(c.fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) return false;
                sent += static_cast<std::size_t>(n);
            }
            if (!script_.keep) return false;
            c.answered = std::chrono::steady_clock::now();
        }
        return c.received.size() < 65536;
    }

    int listener_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    Script script_;
};

std::vector<std::string> answers_of(std::string_view text) {
    std::vector<std::string> answers;
    while (answers.size() < kMaxAnswers) {
        const auto end = text.find(kSeparator);
        answers.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + kSeparator.size());
    }
    return answers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ScriptedServer server;
    if (size == 0) return 0;
    const std::uint8_t switches = data[0];
    server.load(answers_of(fuzz::text_of(data + 1, size - 1)), (switches & 1) != 0);

    net::ClientOptions options;
    options.user_agent = "vantil-fuzz/1";
    options.https_only = false;
    options.proxy = "http://127.0.0.1:" + std::to_string(server.port());
    options.timeout = std::chrono::milliseconds(3000);
    options.connect_timeout = std::chrono::milliseconds(1000);
    options.low_speed = {1, std::chrono::seconds(1)};
    // A TLS hop (after a CONNECT the input answered) stops at the missing trust anchor rather
    // than reading the system's CA bundle first, some 100 ms each under the sanitizers.
    options.trust_anchor = "/nonexistent/fuzz-ca.pem";
    if (switches & 4) options.body_limit = net::BodyLimit{64, "reply"};
    auto client = net::HttpsClient::create(options);
    fuzz::require(client.has_value(), "the client is made", client ? "" : client.error());

    int heads = 0;
    bool body_before_head = false;
    const auto head = client->get(
        "http://fuzz.test/start", {{"Authorization", "Bearer t"}},
        [&](const net::ResponseHead&) {
            ++heads;
            return (switches & 2) == 0;
        },
        [&](std::span<const unsigned char>) {
            if (heads == 0) body_before_head = true;
            return true;
        });
    fuzz::require(heads <= 1, "the head is told once");
    fuzz::require(!body_before_head, "no body before the head");
    if (!head) {
        fuzz::require(!head.error().empty(), "a failure has a message");
        return 0;
    }
    // The last Location decides, as the client reads the head.
    std::string_view location;
    for (const auto& h : head->headers) {
        if (net::header_name_equals(h.name, "Location")) location = h.value;
    }
    fuzz::require(!(head->status >= 300 && head->status <= 399 && !location.empty()),
                  "a final answer asks for no redirect", std::to_string(head->status) + " " + std::string(location));
    return 0;
}
