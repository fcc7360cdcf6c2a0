#pragma once
// Turning a window's logical sizes into device pixels for a monitor's scale.

#include <algorithm>
#include <cmath>

namespace vantil::shell {

inline constexpr unsigned kBaseDpi = 96;

struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// A logical length at `dpi`, rounded to the nearest pixel; never below 1 for a positive length.
[[nodiscard]] inline int scale_to_dpi(double logical, unsigned dpi) {
    if (!(logical > 0)) return 0;
    const double scaled = std::round(logical * dpi / kBaseDpi);
    return static_cast<int>(std::clamp(scaled, 1.0, 1e6));
}

[[nodiscard]] inline PixelSize scale_to_dpi(double width, double height, unsigned dpi) {
    return {scale_to_dpi(width, dpi), scale_to_dpi(height, dpi)};
}

// A frame no larger than the area it must fit in.
[[nodiscard]] inline PixelSize clamp_to_area(PixelSize frame, PixelSize area) {
    return {std::min(frame.width, std::max(area.width, 1)), std::min(frame.height, std::max(area.height, 1))};
}

// The start of a span of `length` moved, as little as possible, into [lo, hi).
[[nodiscard]] inline int fit_into(int start, int length, int lo, int hi) {
    if (start + length > hi) start = hi - length;
    return std::max(start, lo);
}

}  // namespace vantil::shell
