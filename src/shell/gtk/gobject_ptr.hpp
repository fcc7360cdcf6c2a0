#pragma once
// One owner for one GObject reference.

#include <glib-object.h>

#include <utility>

namespace vantil::shell::gtk {

template <class T>
class GObjectPtr {
  public:
    GObjectPtr() = default;
    // Takes over a reference the caller owns (a "transfer full" return value).
    explicit GObjectPtr(T* owned) : p_(owned) {}
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    GObjectPtr(GObjectPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr&& o) noexcept {
        reset(std::exchange(o.p_, nullptr));
        return *this;
    }
    ~GObjectPtr() { reset(); }

    void reset(T* owned = nullptr) {
        if (p_) g_object_unref(p_);
        p_ = owned;
    }
    [[nodiscard]] T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

  private:
    T* p_ = nullptr;
};

}  // namespace vantil::shell::gtk
