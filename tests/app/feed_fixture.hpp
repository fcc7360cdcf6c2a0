#pragma once
// A local update feed for the update tests: a folder served over HTTPS on 127.0.0.1 by
// feed_server.py with the throwaway CA of this build folder, and packages signed by minisign.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_dir.hpp"
#include "support/test_paths.hpp"
#include "update/signature/base64.hpp"

namespace vantil::test {

inline std::string pki(const std::string& name) {
    return std::string(VANTIL_TEST_PKI) + "/" + name;
}

inline int run_shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FeedServer {
  public:
    // port 0: any free port.
    explicit FeedServer(int port = 0) : dir_("feed") {
        std::filesystem::create_directories(root() / "downloads");
        pid_ = fork();
        if (pid_ == 0) {
            const std::string port_text = std::to_string(port);
            execlp("python3", "python3", VANTIL_TEST_FEED_SERVER, "site", "--root", root().c_str(), "--cert",
                   pki("server.pem").c_str(), "--key", pki("server.key").c_str(), "--port", port_text.c_str(),
                   "--port-file", (dir_.path() / "port").c_str(), "--log", log_path().c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 1000 && !std::filesystem::exists(dir_.path() / "port"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream(dir_.path() / "port") >> port_;
        EXPECT_GT(port_, 0) << "the feed server did not start";
    }
    ~FeedServer() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

    [[nodiscard]] std::filesystem::path root() const { return dir_.path() / "www"; }
    [[nodiscard]] std::filesystem::path log_path() const { return dir_.path() / "requests.log"; }
    [[nodiscard]] std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }
    [[nodiscard]] std::vector<std::string> requests() const {
        std::vector<std::string> lines;
        std::ifstream in(log_path());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    void answer_no_content() const { std::ofstream(root() / "downloads" / "latest.json.status") << "204"; }

    // Publishes `package` as version `version`, signed with `secret_key` over `signed_bytes`
    // (the package itself unless given), and the release document that offers it.
    void publish(const std::string& version, const std::string& package, const std::string& secret_key,
                 const std::string* signed_bytes = nullptr) const {
        const auto file = root() / "downloads" / "studio-setup.exe";
        std::ofstream(file, std::ios::binary) << package;
        const auto to_sign = dir_.path() / "to-sign";
        std::ofstream(to_sign, std::ios::binary) << (signed_bytes ? *signed_bytes : package);
        const auto sig = dir_.path() / "to-sign.minisig";
        EXPECT_EQ(run_shell("minisign -S -s '" + secret_key + "' -m '" + to_sign.string() + "' -x '" + sig.string() +
                            "' -t 'version:" + version + "' >/dev/null"),
                  0);
        const auto signature = update::base64_encode(read_file(sig));
        const std::string document = R"({"version": ")" + version + R"(", "notes": "test", "platforms": {)" +
                                     R"("windows-x86_64": {"url": ")" + origin() + R"(downloads/studio-setup.exe", )" +
                                     R"("signature": ")" + signature + R"("}}})";
        std::ofstream(root() / "downloads" / "latest.json") << document;
    }

  private:
    ScratchDir dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// A second key pair, for signatures the studio must refuse.
inline std::string other_secret_key(const std::filesystem::path& dir) {
    const auto key = dir / "other.key";
    if (!std::filesystem::exists(key)) {
        EXPECT_EQ(
            run_shell("minisign -G -W -p '" + (dir / "other.pub").string() + "' -s '" + key.string() + "' >/dev/null"),
            0);
    }
    return key.string();
}

inline const std::string kNewerPackage = "MZ fake installer of a newer release";

}  // namespace vantil::test
