#pragma once
// Our implementations of the runtime's handler interfaces: a real reference count, a
// QueryInterface that answers only for IUnknown and the handler's own interface, and an Invoke
// that lets no exception out into the runtime.

#include <windows.h>

#include <atomic>
#include <functional>
#include <utility>

#include "shell/win32/webview2/com_ptr.hpp"

namespace vantil::webview2 {

template <class Interface, class Signature>
class ComHandler;

template <class Interface, class... Args>
class ComHandler<Interface, HRESULT(Args...)> final : public Interface {
  public:
    template <class Fn>
    explicit ComHandler(Fn&& fn) : fn_(std::forward<Fn>(fn)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, Interface::kIid)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    // The runtime calls this: nothing may leave it as an exception, whatever the handler meets.
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
        try {
            return fn_(args...);
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

  private:
    ~ComHandler() = default;
    std::atomic<ULONG> refs_{1};
    std::function<HRESULT(Args...)> fn_;
};

// A new handler object holding one reference, which the ComPtr owns.
template <class Interface, class Signature, class Fn>
ComPtr<Interface> make_handler(Fn&& fn) {
    return ComPtr<Interface>(new ComHandler<Interface, Signature>(std::forward<Fn>(fn)));
}

}  // namespace vantil::webview2
