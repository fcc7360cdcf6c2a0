#pragma once
// One handler registered for one event of a runtime object: the handler, its token and the
// call that removes it, held together so that letting go of the subscription unregisters it.

#include <expected>
#include <functional>
#include <utility>

#include "shell/win32/webview2/com_handler.hpp"
#include "shell/win32/webview2/com_ptr.hpp"
#include "shell/win32/webview2/webview2_api.hpp"

namespace vantil::webview2 {

class EventSubscription {
  public:
    EventSubscription() = default;
    // `remove` unregisters the handler; it runs once, when the subscription is let go.
    explicit EventSubscription(std::function<void()> remove) : remove_(std::move(remove)) {}
    EventSubscription(const EventSubscription&) = delete;
    EventSubscription& operator=(const EventSubscription&) = delete;
    EventSubscription(EventSubscription&& o) noexcept : remove_(std::exchange(o.remove_, {})) {}
    EventSubscription& operator=(EventSubscription&& o) noexcept {
        if (this != &o) {
            reset();
            remove_ = std::exchange(o.remove_, {});
        }
        return *this;
    }
    ~EventSubscription() { reset(); }

    // Unregisters now; later calls do nothing.
    void reset() {
        if (const auto remove = std::exchange(remove_, {})) remove();
    }

  private:
    std::function<void()> remove_;
};

namespace detail {
template <class Method>
struct InvokeSignature;
template <class Handler, class... Args>
struct InvokeSignature<HRESULT (STDMETHODCALLTYPE Handler::*)(Args...)> {
    using type = HRESULT(Args...);
};
}  // namespace detail

// Registers `fn` as the handler of one event of `source` (`add`/`remove` are its pair of
// methods, e.g. &ICoreWebView2::add_ProcessFailed and remove_ProcessFailed).
template <class Source, class Handler, class Fn>
std::expected<EventSubscription, HRESULT> subscribe(
    Source* source, HRESULT (STDMETHODCALLTYPE Source::*add)(Handler*, EventRegistrationToken*),
    HRESULT (STDMETHODCALLTYPE Source::*remove)(EventRegistrationToken), Fn&& fn) {
    using Signature = typename detail::InvokeSignature<decltype(&Handler::Invoke)>::type;
    auto handler = make_handler<Handler, Signature>(std::forward<Fn>(fn));
    EventRegistrationToken token{};
    if (const HRESULT hr = (source->*add)(handler.get(), &token); FAILED(hr)) return std::unexpected(hr);
    // The source is held until the handler is removed; the runtime holds the handler.
    return EventSubscription([held = ComPtr<Source>::retain(source), remove, token] { (held.get()->*remove)(token); });
}

}  // namespace vantil::webview2
