#pragma once
// Address space reserved in one piece and backed by memory only as far as it is committed. A
// buffer inside it grows in place: earlier bytes are never copied or moved, and no page is
// touched before data is written to it.

#include <cstddef>
#include <expected>
#include <system_error>

#include "os/page_size_choice.hpp"

namespace vantil::os {

class ReservedMemory {
  public:
    // Reserves at least `capacity` bytes of address space and commits none of it.
    static std::expected<ReservedMemory, std::error_code> reserve(std::size_t capacity);

    ReservedMemory(ReservedMemory&& other) noexcept;
    ReservedMemory& operator=(ReservedMemory&& other) noexcept;
    ReservedMemory(const ReservedMemory&) = delete;
    ReservedMemory& operator=(const ReservedMemory&) = delete;
    ~ReservedMemory();

    // Makes the first `bytes` bytes readable and writable; never shrinks. Fails beyond the
    // capacity or when the system has no memory left.
    std::expected<void, std::error_code> commit(std::size_t bytes);
    // Backs the committed bytes [begin, end) with memory now, so that a later write to them takes
    // no page fault, in the page size that has cost the calling thread least so far where the
    // system has more than one. Best effort: what it leaves out is backed on first write as
    // usual. Nothing may write to that range meanwhile, since the fallback writes zeros to each
    // page.
    void populate(std::size_t begin, std::size_t end) noexcept;

    [[nodiscard]] unsigned char* data() const { return data_; }
    [[nodiscard]] std::size_t capacity() const { return capacity_; }
    [[nodiscard]] std::size_t committed() const { return committed_; }

  private:
    ReservedMemory(unsigned char* data, std::size_t capacity) : data_(data), capacity_(capacity) {}
    // The platform's part of commit: the range [committed_, end) becomes usable.
    std::expected<void, std::error_code> commit_range(std::size_t end);
    void release() noexcept;
    // Backs the page-aligned range [first, last) with the pages the system gives it.
    void back(std::size_t first, std::size_t last) noexcept;
    // Writes a zero into each page of the range, for systems without a call that backs it.
    void touch(std::size_t begin, std::size_t end) noexcept;

    unsigned char* data_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t committed_ = 0;
    // Cleared once the system refuses its call that backs a range; touching is used from then.
    bool populate_advice_ = true;
    PageSizeChoice page_sizes_;
};

}  // namespace vantil::os
