#include "os/page_size_choice.hpp"

#include <algorithm>

namespace vantil::os {
namespace {

// A size is taken over, or tried again at once, only when the other costs clearly less: sizes
// that cost about the same (a system without huge pages) must not alternate range by range.
constexpr double kClearlyLess = 0.75;

std::size_t index(PageSizeChoice::Size size) {
    return size == PageSizeChoice::Size::Huge ? 0 : 1;
}

}  // namespace

PageSizeChoice::Size PageSizeChoice::next() const {
    return until_try_ == 0 ? other() : chosen_;
}

void PageSizeChoice::measured(Size size, std::size_t bytes, std::chrono::nanoseconds cost) {
    if (bytes == 0) return;
    const double per_mib =
        static_cast<double>(cost.count()) * static_cast<double>(std::size_t{1} << 20) / static_cast<double>(bytes);
    // A running mean, so that one range that happened to be cheap (a block the host still held)
    // does not decide alone.
    double& mean = cost_[index(size)];
    mean = mean < 0 ? per_mib : (mean + per_mib) / 2;
    const double other_cost = cost_[index(other())];
    if (size == chosen_) {
        if (until_try_ > 0) --until_try_;
        // The chosen size became dearer than the other was: try the other now.
        if (other_cost >= 0 && other_cost < kClearlyLess * mean) until_try_ = 0;
        return;
    }
    const double chosen_cost = cost_[index(chosen_)];
    if (mean < kClearlyLess * chosen_cost) {
        chosen_ = size;
        try_after_ = kFirstTryAfter;
    } else if (per_mib < kClearlyLess * chosen_cost) {
        // Cheaper this time, though not yet on the mean: measured again at once, so that the
        // system's change is followed within a few ranges and a lucky one costs one more try.
        until_try_ = 0;
        return;
    } else {
        try_after_ = std::clamp(try_after_ * 2, kFirstTryAfter, kLastTryAfter);
    }
    until_try_ = try_after_;
}

}  // namespace vantil::os
