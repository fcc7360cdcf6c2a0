#include "update/package_downloader.hpp"

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "net/https_client.hpp"
#include "update/http_status.hpp"
#include "update/package_verifier.hpp"
#include "update/user_agent.hpp"

namespace vantil::update {
namespace {

// The body is gathered in blocks and joined once at the end, releasing each block as soon as
// it is copied. Growing one vector instead would hold the old and the new copy side by side at
// every step, up to twice the package; this way the peak stays near one package plus a block.
class BlockBuffer {
  public:
    void append(const unsigned char* data, std::size_t length) {
        while (length > 0) {
            if (blocks_.empty() || blocks_.back().used == blocks_.back().capacity) add_block();
            Block& block = blocks_.back();
            const std::size_t n = std::min(length, block.capacity - block.used);
            std::memcpy(block.bytes.get() + block.used, data, n);
            block.used += n;
            size_ += n;
            data += n;
            length -= n;
        }
    }

    std::vector<unsigned char> join() {
        std::vector<unsigned char> out;
        out.reserve(size_);
        for (auto& block : blocks_) {
            out.insert(out.end(), block.bytes.get(), block.bytes.get() + block.used);
            block.bytes.reset();
        }
        blocks_.clear();
        return out;
    }

  private:
    struct Block {
        std::unique_ptr<unsigned char[]> bytes;
        std::size_t capacity = 0;
        std::size_t used = 0;
    };

    void add_block() {
        // Sizes double from 256 KiB to 64 MiB: few blocks for big packages, little slack for
        // small ones. Large blocks are mapped pages, so their unused tail costs no memory.
        std::size_t capacity = blocks_.empty() ? kFirstBlock : std::min(blocks_.back().capacity * 2, kLargestBlock);
        blocks_.push_back(Block{std::unique_ptr<unsigned char[]>(new unsigned char[capacity]), capacity, 0});
    }

    static constexpr std::size_t kFirstBlock = 256 * 1024;
    static constexpr std::size_t kLargestBlock = 64 * 1024 * 1024;
    std::vector<Block> blocks_;
    std::size_t size_ = 0;
};

bool is_success(long status) {
    return status >= 200 && status <= 299;
}

}  // namespace

std::optional<std::uint64_t> parse_content_length(std::string_view value) {
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (!(byte == '\t' || (byte >= 0x20 && byte < 0x7F))) return std::nullopt;
    }
    if (value.starts_with('+')) value.remove_prefix(1);
    if (value.empty()) return std::nullopt;
    std::uint64_t total = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (total > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        total = total * 10 + digit;
    }
    return total;
}

std::string status_with_reason(long status) {
    char code[16];
    std::snprintf(code, sizeof code, "%03ld", status);
    const auto phrase = reason_phrase(status);
    return std::string(code) + " " + std::string(phrase ? *phrase : "<unknown status code>");
}

Result<std::vector<unsigned char>> PackageDownloader::download(const UpdateOffer& offer, OnChunk on_chunk,
                                                               OnFinish on_finish) {
    net::HeaderList headers = offer.headers;
    if (!net::has_header(headers, "Accept")) headers.push_back({"Accept", "application/octet-stream"});

    net::ClientOptions options;
    options.user_agent = std::string(kUpdaterUserAgent);
    options.timeout = offer.timeout;
    options.proxy = offer.proxy;
    options.no_proxy = offer.no_proxy;
    options.accept_invalid_certs = offer.settings.dangerous_accept_invalid_certs;
    options.accept_invalid_hostnames = offer.settings.dangerous_accept_invalid_hostnames;
    options.trust_anchor = offer.extra_trust_anchor;
    auto client = net::HttpsClient::create(options);
    if (!client) return fail(ErrorKind::Http, client.error());

    BlockBuffer buffer;
    std::optional<std::uint64_t> total;
    const auto head = client->get(
        offer.download_url, headers,
        [&](const net::ResponseHead& h) {
            if (!is_success(h.status)) return false;
            if (const auto length = net::find_header(h.headers, "Content-Length"))
                total = parse_content_length(*length);
            return true;
        },
        [&](std::span<const unsigned char> chunk) {
            if (on_chunk) on_chunk(chunk.size(), total);
            buffer.append(chunk.data(), chunk.size());
            return true;
        });
    if (!head) return fail(ErrorKind::Http, head.error());
    if (!is_success(head->status))
        return fail(ErrorKind::Network, "Download request failed with status: " + status_with_reason(head->status));

    if (on_finish) on_finish();
    std::vector<unsigned char> package = buffer.join();
    if (auto verified = PackageVerifier::verify(package, offer.signature, offer.settings.pubkey, offer.version,
                                                offer.settings.require_signed_version);
        !verified)
        return std::unexpected(verified.error());
    return package;
}

}  // namespace vantil::update
