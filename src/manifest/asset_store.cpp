/*
 * Maps request paths to compressed documents and unpacks them on demand. A lookup first turns the
 * request into a stored key through a fixed series of fallbacks, then decodes that entry's bytes
 * afresh on each call, as no decoded copy is kept. The store holds only views of the compressed
 * data, so the bytes passed to add must outlive it.
 */
#include "manifest/asset_store.hpp"

#include <brotli/decode.h>

#include <memory>

namespace vantil::manifest {

void AssetStore::add(std::string path, std::span<const unsigned char> compressed) {
    entries_.insert_or_assign(std::move(path), compressed);
}

std::optional<std::string> AssetStore::find_path(std::string_view path) const {
    // Keys all begin with "/": compare the requested path without its outer slashes, so "/",
    // "/dir/" and "dir" name the same thing and the final "index.html" finds "/index.html".
    while (path.starts_with('/')) path.remove_prefix(1);
    while (path.ends_with('/')) path.remove_suffix(1);
    const std::string p(path);
    // Order is precedence: "/docs/" tries "/docs", "/docs.html", "/docs/index.html", then
    // "/index.html", so an unknown path yields the root page when one is stored.
    const std::string candidates[] = {
        "/" + p,
        "/" + p + ".html",
        p.empty() ? "/index.html" : "/" + p + "/index.html",
        "/index.html",
    };
    for (const auto& candidate : candidates) {
        if (entries_.contains(candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::vector<unsigned char>> AssetStore::get(std::string_view path) const {
    const auto found = find_path(path);
    if (!found) return std::nullopt;
    return brotli_decode(entries_.find(*found)->second);
}

// Matches the key as stored, leading slash included and without fallbacks; an absent key gives an
// empty span.
std::span<const unsigned char> AssetStore::compressed(std::string_view exact_path) const {
    const auto it = entries_.find(exact_path);
    return it == entries_.end() ? std::span<const unsigned char>{} : it->second;
}

std::optional<std::vector<unsigned char>> brotli_decode(std::span<const unsigned char> compressed) {
    using State = std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)>;
    State state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state) return std::nullopt;

    std::vector<unsigned char> out;
    const std::uint8_t* next_in = compressed.data();
    std::size_t avail_in = compressed.size();
    unsigned char buffer[4096];
    for (;;) {
        // Each round reuses the whole buffer, and next_out then marks how much was produced: 10000
        // bytes arrive as 4096, 4096 and 1808.
        std::uint8_t* next_out = buffer;
        std::size_t avail_out = sizeof buffer;
        const auto result =
            BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
        out.insert(out.end(), buffer, next_out);
        // Bytes left over after the end of the stream make the whole input invalid.
        if (result == BROTLI_DECODER_RESULT_SUCCESS)
            return avail_in == 0 ? std::optional(std::move(out)) : std::nullopt;
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
        // An error, or input that ended before the stream did.
        return std::nullopt;
    }
}

}  // namespace vantil::manifest
