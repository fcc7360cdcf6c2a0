/*
 * Holds the current zoom level in memory, backed by a one-key JSON file, and finds the
 * neighbouring step for zooming in or out. The constructor replaces the default only with a finite
 * number inside the range, and remember() brings each new level into that range before storing and
 * writing it.
 */
#include "shell/zoom_level_store.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

#include "shell/small_file.hpp"

namespace vantil::shell {

namespace {

constexpr std::array kSteps{0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0, 5.0};
// A level within this of a step is that step (the web views hand back levels in float).
constexpr double kSameStep = 0.005;
constexpr const char* kKey = "zoomLevel";

}  // namespace

double zoom_step_in(double level) {
    // Float 0.9 arrives as about 0.89999998; without the tolerance the next step would be 0.9
    // again instead of 1.0.
    const auto it = std::ranges::find_if(kSteps, [&](double step) { return step > level + kSameStep; });
    return it == kSteps.end() ? kSteps.back() : *it;
}

double zoom_step_out(double level) {
    const auto it = std::find_if(kSteps.rbegin(), kSteps.rend(), [&](double step) { return step < level - kSameStep; });
    return it == kSteps.rend() ? kSteps.front() : *it;
}

ZoomLevelStore::ZoomLevelStore(std::filesystem::path file) : file_(std::move(file)) {
    const auto text = read_small_file(file_, kMaxZoomFileBytes);
    if (!text) return;
    // With exceptions off, bad JSON gives a discarded value, which the object check below turns
    // away.
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_object()) return;
    const auto it = json.find(kKey);
    if (it == json.end() || !it->is_number()) return;
    const double level = it->get<double>();
    if (std::isfinite(level) && level >= kMinZoomLevel && level <= kMaxZoomLevel) level_ = level;
}

bool ZoomLevelStore::remember(double level) {
    // NaN has to go first, because clamp cannot order it; a finite 7.0 becomes 5.0.
    if (!std::isfinite(level)) return false;
    level = std::clamp(level, kMinZoomLevel, kMaxZoomLevel);
    if (level == level_) return true;
    level_ = level;
    if (file_.empty()) return true;
    nlohmann::json json{{kKey, level_}};
    return write_file_atomically(file_, json.dump() + '\n');
}

}  // namespace vantil::shell
