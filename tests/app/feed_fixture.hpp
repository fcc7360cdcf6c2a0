#pragma once
// A local update feed for the studio tests: a folder served over HTTPS on 127.0.0.1 by
// feed_server.py with the throwaway CA of this build folder, and packages signed by minisign.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch_dir.hpp"
#include "support/site_server.hpp"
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
    explicit FeedServer(int port = 0)
        : dir_("feed"), server_([&] {
              std::filesystem::create_directories(dir_.path() / "www" / "downloads");
              return SiteServerOptions{.root = dir_.path() / "www",
                                       .work = dir_.path(),
                                       .port = port,
                                       .tls = SiteServerOptions::Tls{pki("server.pem"), pki("server.key")}};
          }()) {
        EXPECT_GT(server_.port(), 0) << "the feed server did not start";
    }

    [[nodiscard]] std::filesystem::path root() const { return dir_.path() / "www"; }
    [[nodiscard]] std::filesystem::path log_path() const { return server_.log_path(); }
    [[nodiscard]] std::string origin() const { return "https://127.0.0.1:" + std::to_string(server_.port()) + "/"; }
    [[nodiscard]] std::vector<std::string> requests() const { return server_.requests(); }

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
    SiteServer server_;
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
