#pragma once
// One owner for one COM reference.

#include <unknwn.h>

#include <utility>

namespace vantil::webview2 {

template <class T>
class ComPtr {
  public:
    ComPtr() = default;
    // Takes over a reference the caller owns (an out parameter's).
    explicit ComPtr(T* owned) : p_(owned) {}
    ComPtr(const ComPtr& o) : p_(o.p_) {
        if (p_) p_->AddRef();
    }
    ComPtr& operator=(const ComPtr& o) {
        if (o.p_) o.p_->AddRef();
        reset(o.p_);
        return *this;
    }
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ComPtr& operator=(ComPtr&& o) noexcept {
        reset(std::exchange(o.p_, nullptr));
        return *this;
    }
    ~ComPtr() { reset(); }

    // A new reference to an object the caller does not own (an event's argument).
    static ComPtr retain(T* borrowed) {
        if (borrowed) borrowed->AddRef();
        return ComPtr(borrowed);
    }

    void reset(T* owned = nullptr) {
        if (p_) p_->Release();
        p_ = owned;
    }
    // For an out parameter: releases what is held and hands out the slot.
    T** put() {
        reset();
        return &p_;
    }
    [[nodiscard]] T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

  private:
    T* p_ = nullptr;
};

}  // namespace vantil::webview2
