#pragma once
// How much a hostile or broken server may make the update task hold in memory.

#include <cstdint>

namespace vantil::update {

// A release document is a few KiB; even release notes of a whole book stay far below this.
inline constexpr std::uint64_t kMaxFeedReplyBytes = std::uint64_t{8} << 20;
// NSIS installers and Windows Installer packages cannot exceed 2 GiB, so no real installer (or a
// ZIP holding one) reaches this; a longer body is refused, announced or not.
inline constexpr std::uint64_t kMaxPackageBytes = std::uint64_t{4} << 30;

}  // namespace vantil::update
