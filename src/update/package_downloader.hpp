#pragma once
// Downloads an offered package into memory and hands back only bytes that the signature check
// accepted.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "update/package_buffer.hpp"
#include "update/update_error.hpp"
#include "update/update_offer.hpp"
#include "update/update_settings.hpp"

namespace vantil::update {

struct PackageDownloader {
    using OnChunk = std::function<void(std::size_t chunk_length, std::optional<std::uint64_t> total)>;
    using OnFinish = std::function<void()>;
    // Blocks the calling thread on the network: run it on a worker thread. The package is checked
    // against the settings' public key (and their signed-version rule); the returned buffer's
    // bytes() are the verified package.
    static Result<PackageBuffer> download(const UpdateOffer& offer, const UpdateSettings& settings, OnChunk on_chunk,
                                          OnFinish on_finish);
};

}  // namespace vantil::update
