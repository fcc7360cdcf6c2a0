#pragma once
// Which page size backs the next range of fresh memory. Huge pages are far cheaper to back where
// the system has them at hand (one fault and one zeroing per 2 MiB), but on a virtual machine
// whose host has taken back the guest's free memory in large blocks, each fresh huge page waits
// for the host to find memory for it, and then costs several times what small pages do, which
// the system finds among memory it already holds. Neither can be known ahead: the cost of each
// is measured as ranges are backed, the cheaper one is used, and the other is tried again now
// and then, less often each time it stays dearer, since the costs change with what the machine
// does meanwhile.

#include <chrono>
#include <cstddef>

namespace vantil::os {

class PageSizeChoice {
  public:
    enum class Size { Huge, Small };

    // Small pages for the first range, which a writer is usually waiting for: they cost about
    // the same on every system. Huge pages are tried on the second.
    [[nodiscard]] Size next() const;
    // What backing `bytes` with pages of `size` cost the thread.
    void measured(Size size, std::size_t bytes, std::chrono::nanoseconds cost);

    // Ranges backed at the chosen size between two tries of the other: from the first to the
    // last, doubled each time the try confirms the choice.
    static constexpr unsigned kFirstTryAfter = 8;
    static constexpr unsigned kLastTryAfter = 128;

  private:
    [[nodiscard]] Size other() const { return chosen_ == Size::Huge ? Size::Small : Size::Huge; }

    Size chosen_ = Size::Small;
    // Nanoseconds per MiB backed at each size, a running mean; negative while unmeasured.
    double cost_[2] = {-1, -1};
    unsigned try_after_ = 1;  // a first try of huge pages right after the first range
    unsigned until_try_ = 1;
};

}  // namespace vantil::os
