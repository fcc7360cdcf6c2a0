#pragma once
// The product token of the update component, sent as User-Agent by the feed client and the
// package download.

#include <string_view>

namespace vantil::update {

inline constexpr std::string_view kUpdaterUserAgent = "vantil-updater/2.6.0";

}  // namespace vantil::update
