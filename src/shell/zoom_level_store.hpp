#pragma once
// The page's zoom level, kept across restarts in one small file of the per-user data folder
// (for many users a larger page is a need, not a taste), and the steps the zoom keys take.

#include <cstddef>
#include <filesystem>

namespace vantil::shell {

inline constexpr double kDefaultZoomLevel = 1.0;
inline constexpr double kMinZoomLevel = 0.25;
inline constexpr double kMaxZoomLevel = 5.0;
// One number takes a few bytes; anything larger is no file of ours.
inline constexpr std::size_t kMaxZoomFileBytes = 4096;

// The next step up or down from `level` (25 % … 500 %, as browsers step), or the end it is at.
[[nodiscard]] double zoom_step_in(double level);
[[nodiscard]] double zoom_step_out(double level);

class ZoomLevelStore {
  public:
    ZoomLevelStore() = default;  // keeps nothing on disk
    // Reads the file when it exists; a damaged, oversized or out-of-range file means the default.
    explicit ZoomLevelStore(std::filesystem::path file);

    [[nodiscard]] double level() const { return level_; }
    // Keeps `level` (held within the range) and writes the file when it changed. False when
    // writing failed; the level holds for this run anyway.
    bool remember(double level);

  private:
    std::filesystem::path file_;
    double level_ = kDefaultZoomLevel;
};

}  // namespace vantil::shell
