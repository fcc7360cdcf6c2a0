#include "shell/win32/webview_host.hpp"

#include <shlwapi.h>

#include <utility>

#include "os/native_text.hpp"
#include "shell/link_rule.hpp"
#include "shell/win32/webview2/com_handler.hpp"
#include "shell/win32/webview2/environment_loader.hpp"
#include "shell/win32/webview2/event_subscription.hpp"
#include "shell/win32/webview2/webview2_api.hpp"

namespace vantil::shell::win32 {

namespace {

using namespace vantil::webview2;

// A string the runtime allocated, taken over and freed.
std::wstring take(LPWSTR text) {
    std::wstring out = text ? text : L"";
    if (text) CoTaskMemFree(text);
    return out;
}

std::wstring widen(std::string_view text) {
    const auto wide = os::utf8_to_utf16(text);
    return {wide.begin(), wide.end()};
}

// The host's state, shared with every handler it registered: a handler that fires after the
// host closed finds `closed` set and does nothing.
struct State {
    HWND parent = nullptr;
    WebViewOptions options;
    WebViewCallbacks callbacks;
    ComPtr<ICoreWebView2Environment> environment;
    ComPtr<ICoreWebView2Controller> controller;
    ComPtr<ICoreWebView2> view;
    std::vector<EventSubscription> subscriptions;  // removed before the view goes
    // Events are paired with their navigation by its ID, never by order: a late completion of
    // an earlier navigation, or our own document's, is no answer to the page's current one.
    UINT64 page_navigation = 0;       // the page's last navigation let through, until it completes
    std::wstring current_uri;         // its address
    bool own_document_asked = false;  // show_document was called; its navigation has not started
    UINT64 own_navigation = 0;        // the navigation that shows our document
    RECT bounds{};
    bool visible = true;
    bool closed = false;
    bool failed = false;
    // A window the page opened: the page's request, answered once its web view is ready.
    bool popup = false;
    ComPtr<ICoreWebView2NewWindowRequestedEventArgs> new_window_args;
    ComPtr<ICoreWebView2Deferral> new_window_deferral;

    // Gives the page its new window: this web view, or none, so that the runtime opens no window
    // of its own either way.
    void answer_new_window(ICoreWebView2* window) {
        if (!new_window_deferral) return;
        const auto args = std::move(new_window_args);
        const auto deferral = std::move(new_window_deferral);
        if (window) args->put_NewWindow(window);
        args->put_Handled(TRUE);
        deferral->Complete();
    }

    void release() {
        answer_new_window(nullptr);
        subscriptions.clear();
        view.reset();
        // Close is synchronous and lets go of every handler the runtime still holds.
        if (controller) controller->Close();
        controller.reset();
        environment.reset();
    }

    void fail(WebViewStage stage, HRESULT code) {
        if (closed || failed) return;
        failed = true;
        release();
        if (callbacks.failed) callbacks.failed({stage, FAILED(code) ? code : E_FAIL});
    }
};

using StatePtr = std::shared_ptr<State>;

HRESULT on_resource_requested(State& state, ICoreWebView2WebResourceRequestedEventArgs* args) {
    if (state.closed || !args || !state.environment) return S_OK;
    ComPtr<ICoreWebView2WebResourceRequest> request;
    LPWSTR uri_text = nullptr;
    if (FAILED(args->get_Request(request.put())) || !request || FAILED(request->get_Uri(&uri_text))) return S_OK;
    const std::wstring uri = take(uri_text);
    const auto body = state.callbacks.local_request ? state.callbacks.local_request(uri) : std::nullopt;

    ComPtr<IStream> stream;
    if (body) {
        stream.reset(SHCreateMemStream(body->data(), static_cast<UINT>(body->size())));
        if (!stream) return E_OUTOFMEMORY;
    }
    ComPtr<ICoreWebView2WebResourceResponse> response;
    const HRESULT hr = body ? state.environment->CreateWebResourceResponse(
                                  stream.get(), 200, L"OK", L"Content-Type: text/html; charset=utf-8", response.put())
                            : state.environment->CreateWebResourceResponse(nullptr, 404, L"Not Found",
                                                                           L"Content-Type: text/plain", response.put());
    if (FAILED(hr) || !response) return S_OK;
    return args->put_Response(response.get());
}

HRESULT on_web_message(State& state, ICoreWebView2WebMessageReceivedEventArgs* args) {
    if (state.closed || !args || !state.view || !state.callbacks.bridge_message) return S_OK;
    LPWSTR source = nullptr, json = nullptr;
    // The document's address as the web view reports it: the only thing a call is judged by.
    if (FAILED(args->get_Source(&source))) return S_OK;
    const std::wstring source_uri = take(source);
    if (FAILED(args->get_WebMessageAsJson(&json))) return S_OK;
    const std::wstring message = take(json);
    const std::string reply =
        state.callbacks.bridge_message(source_uri, os::utf16_to_utf8(std::u16string(message.begin(), message.end())));
    if (!reply.empty() && state.view) state.view->PostWebMessageAsJson(widen(reply).c_str());
    return S_OK;
}

HRESULT on_permission_requested(State& state, ICoreWebView2PermissionRequestedEventArgs* args) {
    if (state.closed || !args || !state.callbacks.permission_requested) return S_OK;
    LPWSTR uri = nullptr;
    // No address, no answer: denied.
    const std::wstring asking = SUCCEEDED(args->get_Uri(&uri)) ? take(uri) : std::wstring();
    if (asking.empty() || !state.callbacks.permission_requested(asking)) args->put_State(kPermissionDeny);
    return S_OK;
}

HRESULT on_process_failed(State& state, ICoreWebView2ProcessFailedEventArgs* args) {
    if (state.closed || !args) return S_OK;
    int kind = -1;
    if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
    if (kind == kBrowserProcessExited) {
        // The web view is gone for good: the window says so instead.
        state.fail(WebViewStage::Exited, HRESULT_FROM_WIN32(ERROR_PROCESS_ABORTED));
    } else if (kind == kRenderProcessExited && state.view) {
        state.view->Reload();
    }
    return S_OK;
}

// A size, a position or hidden bars, as window.open() asks for a sign-in popup.
void read_window_features(ICoreWebView2NewWindowRequestedEventArgs* args, NewWindowRequest& request) {
    ComPtr<IUnknown> unknown;
    if (FAILED(args->get_WindowFeatures(unknown.put())) || !unknown) return;
    ComPtr<ICoreWebView2WindowFeatures> features;
    if (FAILED(unknown->QueryInterface(ICoreWebView2WindowFeatures::kIid, reinterpret_cast<void**>(features.put()))) ||
        !features) {
        return;
    }
    BOOL position = FALSE, size = FALSE, toolbar = TRUE;
    features->get_HasPosition(&position);
    features->get_HasSize(&size);
    features->get_ShouldDisplayToolbar(&toolbar);
    request.window_features = position || size || !toolbar;
    UINT32 a = 0, b = 0;
    if (size && SUCCEEDED(features->get_Width(&a)) && SUCCEEDED(features->get_Height(&b)) && a > 0 && b > 0)
        request.size = SIZE{static_cast<LONG>(a), static_cast<LONG>(b)};
    if (position && SUCCEEDED(features->get_Left(&a)) && SUCCEEDED(features->get_Top(&b)))
        request.position = POINT{static_cast<LONG>(a), static_cast<LONG>(b)};
}

// The page's request for a new window while its event lasts; `open_in` takes the runtime's
// deferral and answers it once the popup's web view is ready.
class PendingWindow final : public NewWindowRequest {
  public:
    PendingWindow(State& opener, ICoreWebView2NewWindowRequestedEventArgs* args) : opener_(opener), args_(args) {}
    std::unique_ptr<WebViewHost> open_in(HWND parent, WebViewCallbacks callbacks) override;
    [[nodiscard]] bool opened() const { return opened_; }

  private:
    State& opener_;
    ICoreWebView2NewWindowRequestedEventArgs* args_;
    bool opened_ = false;
};

// The answer's HTTP status, where the runtime is new enough to tell it; 0 otherwise.
int http_status_of(ICoreWebView2NavigationCompletedEventArgs* args) {
    ComPtr<ICoreWebView2NavigationCompletedEventArgs2> with_status;
    if (FAILED(args->QueryInterface(ICoreWebView2NavigationCompletedEventArgs2::kIid,
                                    reinterpret_cast<void**>(with_status.put()))) ||
        !with_status) {
        return 0;
    }
    int status = 0;
    return SUCCEEDED(with_status->get_HttpStatusCode(&status)) ? status : 0;
}

// The address a navigation or a new window asks for, and whether the user asked.
struct Request {
    std::wstring uri;
    bool user_initiated = false;
};

template <class Args>
std::optional<Request> request_of(Args* args) {
    LPWSTR uri = nullptr;
    BOOL user = FALSE;
    if (!args || FAILED(args->get_Uri(&uri))) return std::nullopt;
    Request request{take(uri)};
    args->get_IsUserInitiated(&user);
    request.user_initiated = user != FALSE;
    return request;
}

// The address a document of ours shows under: about:blank, or the data: address of the text
// (runtimes differ here; the page itself cannot open a top-level data: address).
bool is_own_document_uri(const std::wstring& uri) {
    return uri == L"about:blank" || uri.starts_with(L"data:");
}

HRESULT on_navigation_starting(State& state, ICoreWebView2NavigationStartingEventArgs* args) {
    if (state.closed) return S_OK;
    const auto request = request_of(args);
    UINT64 id = 0;
    if (!request || FAILED(args->get_NavigationId(&id))) return S_OK;
    // Our own document is no navigation of the page's; anything else meets the link rule, also
    // while ours is on its way. The runtime counts a navigation of ours as the user's.
    if (state.own_document_asked && is_own_document_uri(request->uri)) {
        state.own_document_asked = false;
        state.own_navigation = id;
        return S_OK;
    }
    if (state.callbacks.navigation_starting &&
        !state.callbacks.navigation_starting(request->uri, request->user_initiated)) {
        args->put_Cancel(TRUE);
        return S_OK;
    }
    state.page_navigation = id;
    state.current_uri = request->uri;
    return S_OK;
}

HRESULT on_frame_navigation_starting(State& state, ICoreWebView2NavigationStartingEventArgs* args) {
    if (state.closed || !state.callbacks.frame_navigation_starting) return S_OK;
    const auto request = request_of(args);
    if (request && !state.callbacks.frame_navigation_starting(request->uri, request->user_initiated))
        args->put_Cancel(TRUE);
    return S_OK;
}

// Whether the document that starts a launch is the page's own: the runtime names the origin of
// the document that asked (a frame's own), or none for a navigation of ours.
bool asked_by_page(State& state, const std::wstring& initiating_origin) {
    if (initiating_origin.empty()) return true;
    LPWSTR source = nullptr;
    if (!state.view || FAILED(state.view->get_Source(&source))) return false;
    const auto page = trusted_origin(os::native_to_utf8(take(source)));
    return !page.empty() && trusted_origin(os::native_to_utf8(initiating_origin)) == page;
}

HRESULT on_external_launch(State& state, ICoreWebView2LaunchingExternalUriSchemeEventArgs* args) {
    if (!args) return S_OK;
    // The runtime's own launch (and its prompt) never happens: only the shell's allow-listed
    // hand-off may start a program.
    args->put_Cancel(TRUE);
    if (state.closed || !state.callbacks.external_launch) return S_OK;
    LPWSTR uri = nullptr, origin = nullptr;
    BOOL user = FALSE;
    if (FAILED(args->get_Uri(&uri))) return S_OK;
    const std::wstring address = take(uri);
    const std::wstring initiating = SUCCEEDED(args->get_InitiatingOrigin(&origin)) ? take(origin) : L"?";
    args->get_IsUserInitiated(&user);
    state.callbacks.external_launch(address, asked_by_page(state, initiating), user != FALSE);
    return S_OK;
}

HRESULT on_new_window(State& state, ICoreWebView2NewWindowRequestedEventArgs* args) {
    if (state.closed || !args) return S_OK;
    PendingWindow pending(state, args);
    if (const auto request = request_of(args)) {
        pending.uri = request->uri;
        pending.user_initiated = request->user_initiated;
        read_window_features(args, pending);
        state.callbacks.new_window(pending);
    }
    // Left unhandled, the runtime would open a window of its own, which nothing of ours governs.
    if (!pending.opened()) args->put_Handled(TRUE);
    return S_OK;
}

HRESULT on_close_requested(State& state, IUnknown*) {
    if (!state.closed && state.callbacks.close_requested) state.callbacks.close_requested();
    return S_OK;
}

HRESULT on_navigation_completed(State& state, ICoreWebView2NavigationCompletedEventArgs* args) {
    if (state.closed || !args) return S_OK;
    BOOL success = TRUE;
    int status = 0;
    UINT64 id = 0;
    if (FAILED(args->get_NavigationId(&id))) return S_OK;
    // Our own document loading is neither a success nor a failure of the page's, and neither is
    // the end of a navigation that a later one replaced or that was cancelled.
    if (id == state.own_navigation) {
        state.own_navigation = 0;
        return S_OK;
    }
    if (id == 0 || id != state.page_navigation) return S_OK;
    state.page_navigation = 0;
    if (FAILED(args->get_IsSuccess(&success))) return S_OK;
    if (!success) args->get_WebErrorStatus(&status);
    state.callbacks.navigation_completed(state.current_uri, success != FALSE, status, http_status_of(args));
    return S_OK;
}

// Registers `on_event(state, args)` for one event of the web view; the handler holds the state
// weakly, so one that fires after the host is gone does nothing.
template <class Source, class Handler, class Args>
HRESULT subscribe_to(const StatePtr& state, Source* source,
                     HRESULT (STDMETHODCALLTYPE Source::*add)(Handler*, EventRegistrationToken*),
                     HRESULT (STDMETHODCALLTYPE Source::*remove)(EventRegistrationToken),
                     HRESULT (*on_event)(State&, Args*)) {
    auto subscription =
        subscribe(source, add, remove, [weak = std::weak_ptr<State>(state), on_event](ICoreWebView2*, Args* args) {
            const auto state = weak.lock();
            return state ? on_event(*state, args) : S_OK;
        });
    if (!subscription) return subscription.error();
    state->subscriptions.push_back(std::move(*subscription));
    return S_OK;
}

template <class Handler, class Args>
HRESULT subscribe_view(const StatePtr& state,
                       HRESULT (STDMETHODCALLTYPE ICoreWebView2::*add)(Handler*, EventRegistrationToken*),
                       HRESULT (STDMETHODCALLTYPE ICoreWebView2::*remove)(EventRegistrationToken),
                       HRESULT (*on_event)(State&, Args*)) {
    return subscribe_to(state, state->view.get(), add, remove, on_event);
}

// The runtime asks before it launches a program of the system only from ICoreWebView2_18 on;
// an older one has no such event, and the navigation events alone decide.
HRESULT watch_external_launches(const StatePtr& state) {
    ComPtr<ICoreWebView2_18> view;
    if (FAILED(state->view->QueryInterface(ICoreWebView2_18::kIid, reinterpret_cast<void**>(view.put()))) || !view)
        return S_OK;
    return subscribe_to(state, view.get(), &ICoreWebView2_18::add_LaunchingExternalUriScheme,
                        &ICoreWebView2_18::remove_LaunchingExternalUriScheme, &on_external_launch);
}

// Requests to the local origin come to us: through the newer filter where the runtime has it
// (it also covers iframes of other origins), else through the old one.
HRESULT add_local_filter(State& s) {
    const std::wstring filter = s.options.local_origin + L"/*";
    ComPtr<ICoreWebView2_22> newer;
    if (SUCCEEDED(s.view->QueryInterface(ICoreWebView2_22::kIid, reinterpret_cast<void**>(newer.put()))) && newer)
        return newer->AddWebResourceRequestedFilterWithRequestSourceKinds(filter.c_str(), kResourceContextAll,
                                                                          kRequestSourceDocument);
    return s.view->AddWebResourceRequestedFilter(filter.c_str(), kResourceContextAll);
}

// The page opens at the zoom the user left it at, and each change is told. Without the event
// (a runtime that refuses it) the page still zooms; the level is then not kept.
void keep_zoom(const StatePtr& state) {
    auto& s = *state;
    if (s.options.zoom_factor != 1.0) s.controller->put_ZoomFactor(s.options.zoom_factor);
    if (!s.callbacks.zoom_changed) return;
    using Controller = ICoreWebView2Controller;
    auto subscription =
        subscribe(s.controller.get(), &Controller::add_ZoomFactorChanged, &Controller::remove_ZoomFactorChanged,
                  [weak = std::weak_ptr<State>(state)](Controller* sender, IUnknown*) {
                      const auto state = weak.lock();
                      double factor = 0;
                      if (state && !state->closed && sender && SUCCEEDED(sender->get_ZoomFactor(&factor)))
                          state->callbacks.zoom_changed(factor);
                      return S_OK;
                  });
    if (subscription) s.subscriptions.push_back(std::move(*subscription));
}

// Requests to the local origin and bridge messages, for the studio's own windows.
HRESULT serve_studio(const StatePtr& state) {
    using View = ICoreWebView2;
    HRESULT hr = add_local_filter(*state);
    if (FAILED(hr) || FAILED(hr = subscribe_view(state, &View::add_WebResourceRequested,
                                                 &View::remove_WebResourceRequested, &on_resource_requested)))
        return hr;
    return subscribe_view(state, &View::add_WebMessageReceived, &View::remove_WebMessageReceived, &on_web_message);
}

HRESULT subscribe_all(const StatePtr& state) {
    auto& s = *state;
    using View = ICoreWebView2;
    HRESULT hr = S_OK;
    if (!s.popup && FAILED(hr = serve_studio(state))) return hr;
    if (FAILED(hr = subscribe_view(state, &View::add_ProcessFailed, &View::remove_ProcessFailed, &on_process_failed)))
        return hr;
    // Always: our own document and the pairing of completions need it.
    if (FAILED(hr = subscribe_view(state, &View::add_NavigationStarting, &View::remove_NavigationStarting,
                                   &on_navigation_starting)))
        return hr;
    if (s.callbacks.frame_navigation_starting &&
        FAILED(hr = subscribe_view(state, &View::add_FrameNavigationStarting, &View::remove_FrameNavigationStarting,
                                   &on_frame_navigation_starting)))
        return hr;
    if (FAILED(hr = watch_external_launches(state))) return hr;
    if (s.callbacks.permission_requested &&
        FAILED(hr = subscribe_view(state, &View::add_PermissionRequested, &View::remove_PermissionRequested,
                                   &on_permission_requested)))
        return hr;
    if (s.callbacks.new_window && FAILED(hr = subscribe_view(state, &View::add_NewWindowRequested,
                                                             &View::remove_NewWindowRequested, &on_new_window)))
        return hr;
    if (s.callbacks.close_requested &&
        FAILED(hr = subscribe_view(state, &View::add_WindowCloseRequested, &View::remove_WindowCloseRequested,
                                   &on_close_requested)))
        return hr;
    if (s.callbacks.navigation_completed &&
        FAILED(hr = subscribe_view(state, &View::add_NavigationCompleted, &View::remove_NavigationCompleted,
                                   &on_navigation_completed)))
        return hr;
    return S_OK;
}

HRESULT set_up_view(const StatePtr& state) {
    auto& s = *state;
    HRESULT hr = s.controller->get_CoreWebView2(s.view.put());
    if (FAILED(hr) || !s.view) return FAILED(hr) ? hr : E_NOINTERFACE;

    ComPtr<ICoreWebView2Settings> settings;
    if (SUCCEEDED(s.view->get_Settings(settings.put())) && settings) {
        settings->put_IsZoomControlEnabled(s.options.zoom_hotkeys ? TRUE : FALSE);
        // A window the page opened has no way to the native side.
        if (s.popup) settings->put_IsWebMessageEnabled(FALSE);
    }
    if (FAILED(hr = subscribe_all(state))) return hr;

    s.controller->put_Bounds(s.bounds);
    s.controller->put_IsVisible(s.visible ? TRUE : FALSE);
    if (!s.popup) keep_zoom(state);
    // Keys reach the page only once the focus is inside the web view.
    s.controller->MoveFocus(kMoveFocusProgrammatic);
    // A popup's page comes from its opener's request: the runtime opens it in this web view.
    if (s.popup) {
        s.answer_new_window(s.view.get());
        return S_OK;
    }
    if (s.options.bridge_script.empty()) return s.view->Navigate(s.options.url.c_str());
    // The script is ready only once its completion has come: the first page is opened from
    // there, so that it never loads without the bridge.
    auto added =
        make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT(HRESULT, LPCWSTR)>(
            [weak = std::weak_ptr<State>(state)](HRESULT result, LPCWSTR) {
                const auto state = weak.lock();
                if (!state || state->closed || state->failed || !state->view) return S_OK;
                const HRESULT hr = FAILED(result) ? result : state->view->Navigate(state->options.url.c_str());
                if (FAILED(hr)) state->fail(WebViewStage::Controller, hr);
                return S_OK;
            });
    return s.view->AddScriptToExecuteOnDocumentCreated(widen(s.options.bridge_script).c_str(), added.get());
}

HRESULT on_controller(const StatePtr& state, HRESULT result, ICoreWebView2Controller* created) {
    auto& s = *state;
    ComPtr<ICoreWebView2Controller> controller;
    if (created) created->QueryInterface(ICoreWebView2Controller::kIid, reinterpret_cast<void**>(controller.put()));
    if (s.closed || s.failed) {
        // Arrived after the window let go: close it at once.
        if (controller) controller->Close();
        return S_OK;
    }
    if (FAILED(result) || !controller) {
        s.fail(WebViewStage::Controller, FAILED(result) ? result : E_NOINTERFACE);
        return S_OK;
    }
    s.controller = std::move(controller);
    if (const HRESULT hr = set_up_view(state); FAILED(hr)) s.fail(WebViewStage::Controller, hr);
    return S_OK;
}

void create_controller(const StatePtr& state) {
    const std::weak_ptr<State> weak = state;
    auto handler = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                HRESULT(HRESULT, ICoreWebView2Controller*)>(
        [weak](HRESULT hr, ICoreWebView2Controller* controller) {
            const auto state = weak.lock();
            if (!state) {
                if (controller) controller->Close();
                return S_OK;
            }
            return on_controller(state, hr, controller);
        });
    if (const HRESULT hr = state->environment->CreateCoreWebView2Controller(state->parent, handler.get()); FAILED(hr))
        state->fail(WebViewStage::Controller, hr);
}

HRESULT on_environment(const StatePtr& state, HRESULT result, ICoreWebView2Environment* created) {
    auto& s = *state;
    if (s.closed || s.failed) return S_OK;
    ComPtr<ICoreWebView2Environment> environment;
    if (created) created->QueryInterface(ICoreWebView2Environment::kIid, reinterpret_cast<void**>(environment.put()));
    if (FAILED(result) || !environment) {
        s.fail(WebViewStage::Environment, FAILED(result) ? result : E_NOINTERFACE);
        return S_OK;
    }
    s.environment = std::move(environment);
    create_controller(state);
    return S_OK;
}

class Host final : public WebViewHost {
  public:
    explicit Host(StatePtr state) : state_(std::move(state)) {}
    ~Host() override { close(); }

    void set_bounds(const RECT& client) override {
        state_->bounds = client;
        if (state_->controller) state_->controller->put_Bounds(client);
    }
    void set_visible(bool visible) override {
        state_->visible = visible;
        if (state_->controller) state_->controller->put_IsVisible(visible ? TRUE : FALSE);
    }
    void parent_moved() override {
        if (state_->controller) state_->controller->NotifyParentWindowPositionChanged();
    }
    void show_document(const std::wstring& html) override {
        if (state_->closed || !state_->view) return;
        state_->own_document_asked = true;
        if (FAILED(state_->view->NavigateToString(html.c_str()))) state_->own_document_asked = false;
    }
    bool focus() override {
        return state_->controller && SUCCEEDED(state_->controller->MoveFocus(kMoveFocusProgrammatic));
    }
    void close() override {
        if (state_->closed) return;
        state_->closed = true;
        state_->release();
    }

  private:
    StatePtr state_;
};

std::unique_ptr<WebViewHost> PendingWindow::open_in(HWND parent, WebViewCallbacks callbacks) {
    if (opened_ || opener_.closed || !opener_.environment) return nullptr;
    ComPtr<ICoreWebView2Deferral> deferral;
    if (FAILED(args_->GetDeferral(deferral.put())) || !deferral) return nullptr;
    opened_ = true;
    auto state = std::make_shared<State>();
    state->parent = parent;
    state->popup = true;
    state->options.zoom_hotkeys = opener_.options.zoom_hotkeys;
    state->callbacks = std::move(callbacks);
    // The opener's environment: the same session, as the runtime requires of a new window.
    state->environment = opener_.environment;
    state->new_window_args = ComPtr<ICoreWebView2NewWindowRequestedEventArgs>::retain(args_);
    state->new_window_deferral = std::move(deferral);
    GetClientRect(parent, &state->bounds);
    auto host = std::make_unique<Host>(state);
    create_controller(state);
    return host;
}

}  // namespace

std::unique_ptr<WebViewHost> start_webview(HWND parent, WebViewOptions options, WebViewCallbacks callbacks) {
    auto state = std::make_shared<State>();
    state->parent = parent;
    state->options = std::move(options);
    state->callbacks = std::move(callbacks);
    GetClientRect(parent, &state->bounds);
    auto host = std::make_unique<Host>(state);

    const std::weak_ptr<State> weak = state;
    auto handler = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                HRESULT(HRESULT, ICoreWebView2Environment*)>(
        [weak](HRESULT hr, ICoreWebView2Environment* environment) {
            const auto state = weak.lock();
            return state ? on_environment(state, hr, environment) : S_OK;
        });
    const auto started = create_environment(executable_folder(), state->options.user_data_folder, handler.get());
    if (started.step == LoadStep::NoRuntime) state->fail(WebViewStage::Runtime, started.code);
    if (started.step == LoadStep::StartFailed) state->fail(WebViewStage::Environment, started.code);
    return host;
}

}  // namespace vantil::shell::win32
