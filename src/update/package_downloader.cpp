/*
 * Downloads a package into memory and hands it over only after its signature is verified. The
 * response head is checked before the body is taken, then each chunk is appended to the buffer,
 * from which a digest thread may be reading at the same time. Closing the buffer lets that thread
 * finish, and its digest goes to the verifier with the bytes.
 */
#include "update/package_downloader.hpp"

#include "net/http_status.hpp"
#include "net/https_client.hpp"
#include "update/package_digest.hpp"
#include "update/request_options.hpp"
#include "update/signature/minisign_signature.hpp"
#include "update/signature/package_verifier.hpp"
#include "update/signature/trusted_keys.hpp"
#include "update/transfer_limits.hpp"

namespace vantil::update {
Result<PackageBuffer> PackageDownloader::download(const UpdateOffer& offer, const UpdateSettings& settings,
                                                  OnChunk on_chunk, OnFinish on_finish) {
    const net::HeaderList headers = request_headers(offer.request, "application/octet-stream");
    net::ClientOptions options = https_client_options(offer.request);
    options.body_limit = net::BodyLimit{kMaxPackageBytes, "package"};
    auto client = net::HttpsClient::create(options);
    if (!client) return fail(ErrorKind::Http, client.error());

    auto buffer = PackageBuffer::create();
    // Declared after the buffer, so an early return destroys it first: its destructor joins the
    // thread while the buffer still exists.
    if (!buffer) return fail(ErrorKind::Http, buffer.error());
    // A pre-hashed signature needs the package's digest: it is computed while the bytes arrive.
    // A signature text that does not decode is reported by the verification, as always.
    std::optional<PackageDigest> digest;
    if (const auto signature = MinisignSignature::decode(offer.signature); signature && signature->prehashed)
        digest.emplace(*buffer);

    std::optional<std::uint64_t> total;
    std::optional<std::string> unasked_encoding;
    // Kept outside the callback, which can only answer true or false.
    std::string append_error;
    const auto head = client->get(
        offer.download_url, headers,
        [&](const net::ResponseHead& h) {
            if (!net::is_success(h.status)) return false;
            // Not the published bytes: it would only fail as a signature, which points at the key.
            unasked_encoding = net::unasked_content_encoding(h.headers);
            if (unasked_encoding) return false;
            // Without a usable length `total` stays empty, and the progress callback is told so
            // with each chunk.
            if (const auto length = net::find_header(h.headers, "Content-Length"))
                total = net::parse_content_length(*length);
            if (total) buffer->expect(*total);
            return true;
        },
        [&](std::span<const unsigned char> chunk) {
            // Progress is reported before the append, so a chunk the buffer then refuses has been
            // counted too.
            if (on_chunk) on_chunk(chunk.size(), total);
            auto appended = buffer->append(chunk);
            if (!appended) append_error = std::move(appended.error());
            return appended.has_value();
        });
    buffer->close();
    // Checked before the client's own result, so a full buffer is reported with its own reason,
    // whatever the stopped transfer returned.
    if (!append_error.empty()) return fail(ErrorKind::Http, append_error);
    if (!head) return fail(ErrorKind::Http, head.error());
    if (!net::is_success(head->status))
        return fail(ErrorKind::Network,
                    "Download request failed with status: " + net::status_with_reason(head->status));
    if (unasked_encoding)
        return fail(ErrorKind::Http,
                    "the package is in the content encoding `" + *unasked_encoding + "`, which was not asked for");

    // The transfer is complete here but not yet verified: an error can still follow this call.
    if (on_finish) on_finish();
    std::optional<Blake2b512Digest> package_digest;
    // Waits for the thread to hash the remaining bytes. For other signatures the digest stays
    // empty and the verifier gets only the bytes.
    if (digest) package_digest = digest->finish();
    const auto keys = split_trusted_keys(settings.pubkey);
    if (auto verified = PackageVerifier::verify(buffer->bytes(), offer.signature, keys, offer.version,
                                                settings.require_signed_version, package_digest);
        !verified)
        return std::unexpected(verified.error());
    // Moving is possible because finish() has joined the digest thread, and the digest's
    // destructor then leaves the buffer alone.
    return std::move(*buffer);
}

}  // namespace vantil::update
