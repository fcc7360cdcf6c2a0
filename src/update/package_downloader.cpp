#include "update/package_downloader.hpp"

#include <cstdio>
#include <limits>

#include "net/http_status.hpp"
#include "net/https_client.hpp"
#include "update/package_digest.hpp"
#include "update/request_options.hpp"
#include "update/signature/minisign_signature.hpp"
#include "update/signature/package_verifier.hpp"
#include "update/transfer_limits.hpp"

namespace vantil::update {
namespace {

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
    const auto phrase = net::reason_phrase(status);
    return std::string(code) + " " + std::string(phrase ? *phrase : "<unknown status code>");
}

Result<PackageBuffer> PackageDownloader::download(const UpdateOffer& offer, const UpdateSettings& settings,
                                                  OnChunk on_chunk, OnFinish on_finish) {
    const net::HeaderList headers = request_headers(offer.request, "application/octet-stream");
    net::ClientOptions options = https_client_options(offer.request);
    options.body_limit = net::BodyLimit{kMaxPackageBytes, "package"};
    auto client = net::HttpsClient::create(options);
    if (!client) return fail(ErrorKind::Http, client.error());

    auto buffer = PackageBuffer::create();
    if (!buffer) return fail(ErrorKind::Http, buffer.error());
    // A pre-hashed signature needs the package's digest: it is computed while the bytes arrive.
    // A signature text that does not decode is reported by the verification, as always.
    std::optional<PackageDigest> digest;
    if (const auto signature = MinisignSignature::decode(offer.signature); signature && signature->prehashed)
        digest.emplace(*buffer);

    std::optional<std::uint64_t> total;
    std::string append_error;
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
            auto appended = buffer->append(chunk);
            if (!appended) append_error = std::move(appended.error());
            return appended.has_value();
        });
    if (!append_error.empty()) return fail(ErrorKind::Http, append_error);
    if (!head) return fail(ErrorKind::Http, head.error());
    if (!is_success(head->status))
        return fail(ErrorKind::Network, "Download request failed with status: " + status_with_reason(head->status));

    if (on_finish) on_finish();
    std::optional<Blake2b512Digest> package_digest;
    if (digest) package_digest = digest->finish();
    if (auto verified = PackageVerifier::verify(buffer->bytes(), offer.signature, settings.pubkey, offer.version,
                                                settings.require_signed_version, package_digest);
        !verified)
        return std::unexpected(verified.error());
    return std::move(*buffer);
}

}  // namespace vantil::update
