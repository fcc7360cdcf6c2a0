#pragma once
// One folder served on 127.0.0.1 by feed_server.py's site mode, over HTTPS with a given
// certificate or over plain HTTP, in a child process that ends with the object. POSIX only:
// the Windows tests reach the shared servers that ctest starts around them.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantil::test {

struct SiteServerOptions {
    std::filesystem::path root = {};  // the folder served
    std::filesystem::path work = {};  // where the port file and the request log go
    int port = 0;                     // 0: any free port
    struct Tls {
        std::string cert, key;
    };
    std::optional<Tls> tls = std::nullopt;  // none: plain HTTP
};

class SiteServer {
  public:
    // Starts at once unless told not to (a test that stops and starts it again, say).
    explicit SiteServer(SiteServerOptions options, bool start_now = true);
    ~SiteServer();
    SiteServer(const SiteServer&) = delete;
    SiteServer& operator=(const SiteServer&) = delete;

    // Starts the server and waits until it listens; false when it did not within 10 s.
    bool start();
    void stop();

    // The port it bound; 0 before it has started or when it did not.
    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] std::filesystem::path log_path() const { return options_.work / "requests.log"; }
    // Every path requested so far, in order.
    [[nodiscard]] std::vector<std::string> requests() const;

  private:
    SiteServerOptions options_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace vantil::test
