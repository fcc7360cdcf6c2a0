// A fake WebView2 runtime for tests: our own DLL named as the runtime's client DLL, with its
// export, built on the shell's own declarations. Under Wine, which cannot run the real runtime,
// it lets the real hosting code create an environment, a controller and a web view, and lets a
// test raise the web view's events (resource requests, web messages, navigation starting of the
// page and its frames, new window, window close, process failure) and see what the shell
// answered. Everything runs on the calling STA thread. As strict as the real runtime: every
// completion and event that a call of the shell causes arrives later, through the thread's
// message loop, never inside the call; an added script applies only to documents created after
// its completion; a navigation started while another is in flight cancels it, and both complete;
// a navigation the host starts counts as the user's; a navigation let through to a scheme of
// the system's programs is launched unless a launching handler cancels it (only a runtime that
// offers ICoreWebView2_18 asks one), and ends as aborted; a new window that no handler set or
// handled opens as the runtime's own; a new window's web view must come from the same
// environment and never have navigated; focus moves are recorded.

#include "tests/shell/win32/fake_runtime/fake_runtime.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/win32/webview2/com_ptr.hpp"
#include "shell/win32/webview2/webview2_api.hpp"

namespace {

using namespace vantil::webview2;

// Everything here works on one shared state() and on g_view, the web view under test. The shell
// enters through one of the two exported create functions and is handed an environment, then a
// controller, then that controller's web view; completions wait in a queue that later() fills and
// on_timer empties. The shell's handlers sit in EventLists, and the exported test functions raise
// those events with an argument object and read the shell's answer from it. The counters outlive
// the controllers, so they can be read after Close. This one counts COM objects still alive, which
// shows a leaked reference.
int g_live_objects = 0;

struct FakeState {
    std::wstring user_data_folder;
    int environments = 0;
    int controllers = 0;
    int controllers_closed = 0;
    std::vector<std::wstring> navigations;
    std::vector<std::wstring> pages;  // documents shown through NavigateToString
    std::vector<std::wstring> scripts;
    int scripts_ready = 0;              // scripts whose completion has been delivered
    std::vector<int> document_scripts;  // per recorded navigation: the scripts in its document
    std::vector<std::wstring> filters;
    int filter_source_kinds = -2;  // of the last filter; -1: through the old call
    bool offer_22 = false;         // the web view answers for ICoreWebView2_22 (and all before it)
    bool offer_18 = false;         // the web view answers for ICoreWebView2_18
    std::vector<std::wstring> popup_navigations;
    std::vector<std::wstring> launches;  // handed to the system's programs by the runtime itself
    int runtime_popups = 0;
    int open_deferrals = 0;
    UINT64 last_navigation_id = 0;
    int focus_moves = 0;
    int focus_reason = -1;
    std::wstring last_posted_json;
    int zoom_control = -1;
    double zoom_factor = 1.0;  // the current controller's
    int zoom_puts = 0;         // put_ZoomFactor calls
    RECT bounds{};
    int visible = -1;
    int parent_moves = 0;
    int reloads = 0;
    int loader_calls = 0;
    HRESULT fail_environment = S_OK;
    HRESULT fail_controller = S_OK;
    HRESULT fail_call = S_OK;
    // Work for later, in the order it was asked for; `owner` is the web view it belongs to.
    struct Later {
        const void* owner;
        std::function<void()> work;
    };
    std::deque<Later> queue;
    // The runtime's hold of the downloads the page starts by itself (fake_runtime.h).
    struct PageDownloads {
        std::size_t page = 0;  // the page it holds for: the navigations let through before it
        bool first_went = false;
        bool asking = false;
        int answer = -1;  // -1 none yet, 0 blocked, 1 allowed
        int waiting = 0;
    } page_downloads;
    int downloads_gone = 0;
    int downloads_refused = 0;
    int download_prompts = 0;
    bool download_prompt_open = false;
};

// Built on first use, and one per loaded copy of this DLL: a copy standing in for the loader
// counts apart from the runtime's copy.
FakeState& state() {
    static FakeState s;
    return s;
}

// COM callers free returned strings with CoTaskMemFree, so the memory must come from
// CoTaskMemAlloc. The terminator is copied too: "ab" takes three characters.
wchar_t* co_string(const std::wstring& text) {
    auto* out = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (out) std::copy(text.c_str(), text.c_str() + text.size() + 1, out);
    return out;
}

// One timer per piece of work; each firing runs the oldest piece, so the work keeps its order
// whatever order the timers fire in.
void CALLBACK on_timer(HWND, UINT, UINT_PTR id, DWORD) {
    // A Windows timer repeats until it is killed. It goes first, so that it cannot fire again if
    // the work below runs a message loop of its own.
    KillTimer(nullptr, id);
    auto& queue = state().queue;
    // forget_work_of drops queued work but leaves its timers running, so a timer may find nothing
    // to do.
    if (queue.empty()) return;
    // Taken out of the queue before it runs: the work may queue more or close the web view, and
    // either changes the deque under a reference to its front.
    auto work = std::move(queue.front().work);
    queue.pop_front();
    work();
}

// Runs `work` later, from this thread's message loop.
void later(std::function<void()> work, const void* owner = nullptr) {
    // With no window given, the timer's message goes to the calling thread, so the work runs only
    // if that thread pumps messages. Nothing is queued when no timer could be made, as nothing
    // would then be sure to run it.
    if (SetTimer(nullptr, 0, 0, &on_timer)) state().queue.push_back({owner, std::move(work)});
}

// A closed web view raises nothing more.
void forget_work_of(const void* owner) {
    // Matches by address alone. The queued functions hold a bare pointer to their web view, so
    // they must be gone before it is.
    std::erase_if(state().queue, [&](const auto& item) { return item.owner == owner; });
}

class FakeWebView;
class FakeEnvironment;
class FakeController;
// The live web views, in the order they were made: the first that is no popup is the one the
// test talks to; the popups follow in the order they opened.
std::vector<FakeWebView*> g_views;
std::vector<FakeController*> g_controllers;
FakeWebView* main_view();
FakeWebView* popup_view(int index);

template <class Interface>
class Object : public Interface {
  public:
    Object() { ++g_live_objects; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        // Knows only IUnknown and the one interface named as the template argument. A class whose
        // interface extends an older one must answer for the older one itself, as FakeWebView and
        // FakeCompletedArgs do.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, Interface::kIid)) {
            *out = static_cast<Interface*>(this);
            // The caller receives a reference of its own and must release it.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because `this` may be gone by the time it is returned.
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

  protected:
    // Virtual, so that Release also runs the derived destructor, such as FakeWebView's, which
    // drops queued work.
    virtual ~Object() { --g_live_objects; }

  private:
    std::atomic<ULONG> refs_{1};
};

#define FAKE_UNUSED(n)                                     \
    HRESULT STDMETHODCALLTYPE unused_slot_##n() override { \
        return E_NOTIMPL;                                  \
    }
#define FAKE_UNUSED_TEN(t) \
    FAKE_UNUSED(t##0)      \
    FAKE_UNUSED(t##1)      \
    FAKE_UNUSED(t##2)      \
    FAKE_UNUSED(t##3)      \
    FAKE_UNUSED(t##4) FAKE_UNUSED(t##5) FAKE_UNUSED(t##6) FAKE_UNUSED(t##7) FAKE_UNUSED(t##8) FAKE_UNUSED(t##9)

// An event's add and remove slots, kept in the EventList `list`.
#define FAKE_EVENT(name, Handler, list)                                                    \
    HRESULT STDMETHODCALLTYPE add_##name(Handler* h, EventRegistrationToken* t) override { \
        return list.add(h, t);                                                             \
    }                                                                                      \
    HRESULT STDMETHODCALLTYPE remove_##name(EventRegistrationToken t) override {           \
        return list.remove(t);                                                             \
    }

// The runtime's own frames know nothing of the host's exceptions: one that leaves a handler
// ends the process here, as nothing can promise better there.
template <class Handler, class... Args>
HRESULT call_handler(Handler* handler, Args... args) noexcept {
    return handler->Invoke(args...);
}

// Handlers registered for one event, by token.
template <class Handler>
class EventList {
  public:
    // Both refusals come before anything is changed, so a failed registration leaves the token and
    // the list as they were. Tokens count up from 1 and are not used again after a removal, so an
    // old token cannot remove a newer handler.
    HRESULT add(Handler* handler, EventRegistrationToken* token) {
        if (!handler || !token) return E_POINTER;
        if (FAILED(state().fail_call)) return state().fail_call;
        token->value = ++next_;
        handlers_.emplace_back(token->value, ComPtr<Handler>::retain(handler));
        return S_OK;
    }
    // Drops the list's reference to the handler. A token that is not in the list changes nothing
    // and still gives S_OK.
    HRESULT remove(EventRegistrationToken token) {
        std::erase_if(handlers_, [&](const auto& entry) { return entry.first == token.value; });
        return S_OK;
    }
    // Calls the handlers in the order they were added, before returning to the caller. Whatever
    // must arrive later has to be wrapped in later() by the code that raises it.
    template <class... Args>
    void raise(Args... args) {
        // A copy: a handler may remove itself.
        const auto handlers = handlers_;
        // Walks the copy, which also holds references, so a handler that removes itself or closes
        // the web view lives until its call returns. One added meanwhile waits for the next event.
        // Results are ignored, so a handler that fails does not stop those after it.
        for (const auto& entry : handlers) call_handler(entry.second.get(), args...);
    }
    void clear() { handlers_.clear(); }
    [[nodiscard]] std::size_t size() const { return handlers_.size(); }

  private:
    std::vector<std::pair<INT64, ComPtr<Handler>>> handlers_;
    INT64 next_ = 0;
};

// What a web view's settings hold, shared by every settings object it hands out.
struct ViewSettings {
    BOOL web_messages = TRUE;
};

class FakeSettings final : public Object<ICoreWebView2Settings> {
  public:
    explicit FakeSettings(std::shared_ptr<ViewSettings> of) : of_(std::move(of)) {}
    HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* v) override { return *v = TRUE, S_OK; }
    HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* v) override { return *v = of_->web_messages, S_OK; }
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL v) override { return of_->web_messages = v, S_OK; }
    FAKE_UNUSED(7)
    FAKE_UNUSED(8)
    FAKE_UNUSED(9)
    FAKE_UNUSED(10)
    FAKE_UNUSED(11)
    FAKE_UNUSED(12)
    FAKE_UNUSED(13)
    FAKE_UNUSED(14)
    FAKE_UNUSED(15)
    FAKE_UNUSED(16)
    HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* v) override {
        return *v = state().zoom_control != 0, S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL v) override {
        state().zoom_control = v ? 1 : 0;
        return S_OK;
    }
    FAKE_UNUSED(19)
    FAKE_UNUSED(20)

  private:
    std::shared_ptr<ViewSettings> of_;
};

// Holds a finished answer: CreateWebResourceResponse has already read the stream into `body`. The
// fields are public because fake_runtime_request reads them directly instead of going through the
// interface.
class FakeResponse final : public Object<ICoreWebView2WebResourceResponse> {
  public:
    FakeResponse(std::string body, int status, std::wstring headers)
        : body(std::move(body)), status(status), headers(std::move(headers)) {}
    FAKE_UNUSED(3)
    FAKE_UNUSED(4)
    FAKE_UNUSED(5)
    HRESULT STDMETHODCALLTYPE get_StatusCode(int* v) override { return *v = status, S_OK; }
    FAKE_UNUSED(7)
    FAKE_UNUSED(8)
    FAKE_UNUSED(9)
    std::string body;
    int status;
    std::wstring headers;
};

class FakeRequest final : public Object<ICoreWebView2WebResourceRequest> {
  public:
    explicit FakeRequest(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override { return *v = co_string(uri_), S_OK; }
    FAKE_UNUSED(4)
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* v) override { return *v = co_string(L"GET"), S_OK; }
    FAKE_UNUSED(6)
    FAKE_UNUSED(7)
    FAKE_UNUSED(8)
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** v) override {
        *v = nullptr;
        // The out pointer is cleared as well, so a caller that looks at it despite the failure
        // finds null.
        return E_NOTIMPL;
    }

  private:
    std::wstring uri_;
};

// Carries one request to the shell's handler and the handler's response back. Both are held by
// reference, so the response stays alive after the shell lets go of its own pointer.
class FakeResourceArgs final : public Object<ICoreWebView2WebResourceRequestedEventArgs> {
  public:
    explicit FakeResourceArgs(std::wstring uri) : request_(new FakeRequest(std::move(uri))) {}
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** v) override {
        request_->AddRef();
        *v = request_.get();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** v) override {
        // Until a handler has put a response this gives null with S_OK, so the caller has to check
        // the pointer and not only the result.
        if (response_) response_->AddRef();
        *v = response_.get();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* v) override {
        // Replaces any earlier response: with several handlers, the last one to answer counts.
        response_ = ComPtr<ICoreWebView2WebResourceResponse>::retain(v);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** v) override {
        *v = nullptr;
        // There are no deferrals here: the handler must answer before it returns, since
        // fake_runtime_request looks for the response right after raising the event.
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_ResourceContext(int* v) override { return *v = kResourceContextDocument, S_OK; }
    // Lends the pointer without adding a reference; it is good only while these arguments live and
    // no other response is put.
    [[nodiscard]] ICoreWebView2WebResourceResponse* response() const { return response_.get(); }

  private:
    ComPtr<ICoreWebView2WebResourceRequest> request_;
    ComPtr<ICoreWebView2WebResourceResponse> response_;
};

class FakeMessageArgs final : public Object<ICoreWebView2WebMessageReceivedEventArgs> {
  public:
    FakeMessageArgs(std::wstring source, std::wstring json) : source_(std::move(source)), json_(std::move(json)) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* v) override { return *v = co_string(source_), S_OK; }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* v) override { return *v = co_string(json_), S_OK; }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* v) override {
        *v = nullptr;
        // Refused whatever the JSON holds, as the real runtime does for a message that is not a
        // plain string. The shell gets the message through get_WebMessageAsJson.
        return E_INVALIDARG;
    }

  private:
    std::wstring source_, json_;
};

// The handlers' verdict is left in `cancel`, which start_navigation reads once they have all run.
// If several handlers set it, the last value stands.
class FakeNavigationArgs final : public Object<ICoreWebView2NavigationStartingEventArgs> {
  public:
    FakeNavigationArgs(std::wstring uri, BOOL user, UINT64 id) : uri_(std::move(uri)), user_(user), id_(id) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override { return *v = co_string(uri_), S_OK; }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* v) override { return *v = user_, S_OK; }
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* v) override { return *v = FALSE, S_OK; }
    HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders** v) override {
        *v = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* v) override { return *v = cancel, S_OK; }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL v) override { return cancel = v, S_OK; }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* v) override { return *v = id_, S_OK; }
    BOOL cancel = FALSE;

  private:
    std::wstring uri_;
    BOOL user_;
    UINT64 id_;
};

// Describes a window that asks for a size but no position, so left and top are just 0.
class FakeWindowFeatures final : public Object<ICoreWebView2WindowFeatures> {
  public:
    FakeWindowFeatures(UINT32 width, UINT32 height) : width_(width), height_(height) {}
    HRESULT STDMETHODCALLTYPE get_HasPosition(BOOL* v) override { return *v = FALSE, S_OK; }
    HRESULT STDMETHODCALLTYPE get_HasSize(BOOL* v) override { return *v = TRUE, S_OK; }
    HRESULT STDMETHODCALLTYPE get_Left(UINT32* v) override { return *v = 0, S_OK; }
    HRESULT STDMETHODCALLTYPE get_Top(UINT32* v) override { return *v = 0, S_OK; }
    HRESULT STDMETHODCALLTYPE get_Height(UINT32* v) override { return *v = height_, S_OK; }
    HRESULT STDMETHODCALLTYPE get_Width(UINT32* v) override { return *v = width_, S_OK; }
    HRESULT STDMETHODCALLTYPE get_ShouldDisplayMenuBar(BOOL* v) override { return *v = FALSE, S_OK; }
    HRESULT STDMETHODCALLTYPE get_ShouldDisplayStatus(BOOL* v) override { return *v = FALSE, S_OK; }
    HRESULT STDMETHODCALLTYPE get_ShouldDisplayToolbar(BOOL* v) override { return *v = FALSE, S_OK; }
    HRESULT STDMETHODCALLTYPE get_ShouldDisplayScrollBars(BOOL* v) override { return *v = TRUE, S_OK; }

  private:
    UINT32 width_, height_;
};

// A new-window request. Decided when its handlers have returned, or when the deferral one of
// them took completes: the web view a handler set opens the address (later, through the loop);
// with none set and none handled, the runtime opens a window of its own.
class FakeNewWindowArgs final : public Object<ICoreWebView2NewWindowRequestedEventArgs> {
  public:
    FakeNewWindowArgs(const FakeEnvironment* environment, std::wstring uri, BOOL user, UINT32 width = 0,
                      UINT32 height = 0)
        : environment_(environment), uri_(std::move(uri)), user_(user), width_(width), height_(height) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override { return *v = co_string(uri_), S_OK; }
    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* v) override;
    HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** v) override;
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL v) override {
        if (decided_) return kTooLate;
        return handled = v, S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* v) override { return *v = handled, S_OK; }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* v) override { return *v = user_, S_OK; }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** v) override;
    HRESULT STDMETHODCALLTYPE get_WindowFeatures(IUnknown** v) override {
        // Only a request that named a size carries features here.
        *v = width_ ? static_cast<IUnknown*>(new FakeWindowFeatures(width_, height_)) : nullptr;
        return width_ ? S_OK : E_NOTIMPL;
    }
    // The handlers have returned: decided now, unless one took the deferral.
    void handlers_returned() {
        if (!deferred_) decide();
    }
    void decide();
    BOOL handled = FALSE;

  private:
    static constexpr HRESULT kTooLate = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    const FakeEnvironment* environment_;  // the opener's
    std::wstring uri_;
    BOOL user_;
    UINT32 width_, height_;
    ComPtr<ICoreWebView2> new_window_;
    bool deferred_ = false;
    bool decided_ = false;
};

class FakeDeferral final : public Object<ICoreWebView2Deferral> {
  public:
    // One let go of without Complete stays open: the page's window.open() would wait forever.
    explicit FakeDeferral(ComPtr<FakeNewWindowArgs> args) : args_(std::move(args)) { ++state().open_deferrals; }
    HRESULT STDMETHODCALLTYPE Complete() override {
        if (!args_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        --state().open_deferrals;
        const auto args = std::exchange(args_, {});
        args->decide();
        return S_OK;
    }

  private:
    ComPtr<FakeNewWindowArgs> args_;
};

// A launch of an address of a scheme that a program of the system takes.
class FakeLaunchArgs final : public Object<ICoreWebView2LaunchingExternalUriSchemeEventArgs> {
  public:
    FakeLaunchArgs(std::wstring uri, std::wstring origin, BOOL user)
        : uri_(std::move(uri)), origin_(std::move(origin)), user_(user) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override { return *v = co_string(uri_), S_OK; }
    HRESULT STDMETHODCALLTYPE get_InitiatingOrigin(LPWSTR* v) override { return *v = co_string(origin_), S_OK; }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* v) override { return *v = user_, S_OK; }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* v) override { return *v = cancel, S_OK; }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL v) override { return cancel = v, S_OK; }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** v) override {
        *v = nullptr;
        return E_NOTIMPL;
    }
    BOOL cancel = FALSE;

  private:
    std::wstring uri_, origin_;
    BOOL user_;
};

// A negative HTTP status makes these the arguments of an older runtime, which has only the
// first interface.
class FakeCompletedArgs final : public Object<ICoreWebView2NavigationCompletedEventArgs2> {
  public:
    FakeCompletedArgs(UINT64 id, BOOL success, int status, int http_status)
        : id_(id), success_(success), status_(status), http_status_(http_status) {}
    // The base template knows only the newer interface, so the older one is answered here. With an
    // HTTP status of -1 a request for the newer one fails, and the shell has to manage without
    // get_HttpStatusCode; with 404 both are available.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out && IsEqualIID(iid, ICoreWebView2NavigationCompletedEventArgs::kIid)) {
            *out = static_cast<ICoreWebView2NavigationCompletedEventArgs*>(this);
            AddRef();
            return S_OK;
        }
        if (out && http_status_ < 0 && IsEqualIID(iid, ICoreWebView2NavigationCompletedEventArgs2::kIid)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        return Object::QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* v) override { return *v = success_, S_OK; }
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(int* v) override { return *v = status_, S_OK; }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* v) override { return *v = id_, S_OK; }
    HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* v) override { return *v = http_status_, S_OK; }

  private:
    UINT64 id_;
    BOOL success_;
    int status_;
    int http_status_;
};

// The address is that of the content that asks, as the runtime gives it: a frame's own.
class FakePermissionArgs final : public Object<ICoreWebView2PermissionRequestedEventArgs> {
  public:
    FakePermissionArgs(std::wstring uri, int kind, BOOL user = TRUE) : uri_(std::move(uri)), kind_(kind), user_(user) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override { return *v = co_string(uri_), S_OK; }
    HRESULT STDMETHODCALLTYPE get_PermissionKind(int* v) override { return *v = kind_, S_OK; }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* v) override { return *v = user_, S_OK; }
    HRESULT STDMETHODCALLTYPE get_State(int* v) override { return *v = state, S_OK; }
    HRESULT STDMETHODCALLTYPE put_State(int v) override {
        if (v < 0 || v > 2) return E_INVALIDARG;
        state = v;
        return S_OK;
    }
    FAKE_UNUSED(8)
    int state = 0;

  private:
    std::wstring uri_;
    int kind_;
    BOOL user_;
};

class FakeProcessFailedArgs final : public Object<ICoreWebView2ProcessFailedEventArgs> {
  public:
    explicit FakeProcessFailedArgs(int kind) : kind_(kind) {}
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(int* v) override { return *v = kind_, S_OK; }

  private:
    int kind_;
};

// "*" stands for any run of characters, as in the runtime's filters.
bool glob_matches(const std::wstring& pattern, const std::wstring& text) {
    // `p` and `t` are the places in pattern and text, `star` is the last "*" seen and `mark` is
    // where the text after its run begins. For "a*c" on "abcc" the star first takes nothing, then
    // "b", then "bc", and the final "c" matches.
    std::size_t p = 0, t = 0, star = std::wstring::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            // The star starts with an empty run. An earlier star need not be tried again, since
            // the latest one can take up whatever the earlier would have.
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::wstring::npos) {
            // A mismatch after a star: let its run grow by one character and try the rest of the
            // pattern from there.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    // The text is used up, and stars at the end match nothing more; any other character left in
    // the pattern means no match.
    return p == pattern.size();
}

// The runtime's web error status of a navigation that another one replaced or that was cancelled.
constexpr int kStatusCancelled = 14;
// ...and of a navigation to a scheme of the system's programs, which never loads a document.
constexpr int kStatusConnectionAborted = 9;

// Schemes the runtime loads itself; any other is a program's of the system (mail, phone,
// custom protocols), which the runtime launches instead of loading.
bool is_loaded_scheme(const std::wstring& uri) {
    const auto colon = uri.find(L':');
    if (colon == std::wstring::npos) return true;
    std::wstring scheme = uri.substr(0, colon);
    for (auto& c : scheme) c = static_cast<wchar_t>(towlower(c));
    for (const wchar_t* own : {L"http", L"https", L"about", L"data", L"blob", L"file", L"javascript", L"filesystem"}) {
        if (scheme == own) return true;
    }
    return false;
}

// "scheme://host[:port]" of an address, as the runtime names the origin that starts a launch.
std::wstring origin_of(const std::wstring& uri) {
    const auto start = uri.find(L"://");
    if (start == std::wstring::npos) return {};
    return uri.substr(0, uri.find_first_of(L"/?#", start + 3));
}

class FakeEnvironment;

class FakeWebView final : public Object<ICoreWebView2_22> {
  public:
    explicit FakeWebView(const FakeEnvironment* environment) : environment_(environment) { g_views.push_back(this); }
    ~FakeWebView() override {
        forget_work_of(this);
        std::erase(g_views, this);
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out && IsEqualIID(iid, ICoreWebView2::kIid)) {
            *out = static_cast<ICoreWebView2*>(this);
            AddRef();
            return S_OK;
        }
        // An older runtime has neither; one with ICoreWebView2_22 has every interface before it.
        if (out && (state().offer_22 || state().offer_18) && IsEqualIID(iid, ICoreWebView2_18::kIid)) {
            *out = static_cast<ICoreWebView2_18*>(this);
            AddRef();
            return S_OK;
        }
        if (out && !state().offer_22 && IsEqualIID(iid, ICoreWebView2_22::kIid)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        return Object::QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** v) override {
        *v = new FakeSettings(settings_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* v) override {
        const auto& list = navigations();
        return *v = co_string(list.empty() || !navigated_ ? L"about:blank" : list.back()), S_OK;
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        if (!uri) return E_INVALIDARG;
        navigated_ = true;
        // "Sometime after Navigate runs": navigation-starting, which may cancel it, comes later.
        // A navigation of the host's counts as the user's.
        later([this, text = std::wstring(uri)] { start_navigation(text, TRUE, nullptr); }, this);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override {
        if (!html) return E_INVALIDARG;
        navigated_ = true;
        // The runtime shows the document under about:blank, after asking the handlers, and
        // reports it loaded as any navigation.
        later([this, text = std::wstring(html)] { start_navigation(L"about:blank", TRUE, &text); }, this);
        return S_OK;
    }

    // A navigation of this web view begins: the handlers hear of it and may cancel it; one let
    // through replaces the one in flight, which then completes as cancelled. `html`: a
    // document of ours, which loads by itself; an address of a program's scheme is launched and
    // loads nothing; otherwise the test completes the navigation. Returns whether it was
    // cancelled.
    bool start_navigation(const std::wstring& uri, BOOL user, const std::wstring* html) {
        const UINT64 id = ++state().last_navigation_id;
        navigated_ = true;
        ComPtr<FakeNavigationArgs> args(new FakeNavigationArgs(uri, user, id));
        starting.raise(static_cast<ICoreWebView2*>(this),
                       static_cast<ICoreWebView2NavigationStartingEventArgs*>(args.get()));
        if (args->cancel) {
            complete_later(id, FALSE, kStatusCancelled, 0);
            return true;
        }
        if (in_flight_) complete_later(std::exchange(in_flight_, 0), FALSE, kStatusCancelled, 0);
        // The new document is created now, with the scripts that are ready by now.
        if (html) {
            state().pages.push_back(*html);
            complete_later(id, TRUE, 0, 0);
        } else if (!is_loaded_scheme(uri)) {
            // Launched, not loaded: the document stays, and the navigation ends as aborted.
            launch_later(uri, origin_of(current_source()), user);
            complete_later(id, FALSE, kStatusConnectionAborted, 0);
        } else {
            navigations().push_back(uri);
            if (!popup_) state().document_scripts.push_back(state().scripts_ready);
            in_flight_ = id;
        }
        return false;
    }
    // A frame of this web view's document navigates: the handlers of frame navigations hear of
    // it; a program's scheme let through is launched. Returns whether it was cancelled.
    bool start_frame_navigation(const std::wstring& frame_uri, const std::wstring& uri, BOOL user) {
        ComPtr<FakeNavigationArgs> args(new FakeNavigationArgs(uri, user, ++state().last_navigation_id));
        frame_starting.raise(static_cast<ICoreWebView2*>(this),
                             static_cast<ICoreWebView2NavigationStartingEventArgs*>(args.get()));
        if (args->cancel) return true;
        if (!is_loaded_scheme(uri)) launch_later(uri, origin_of(frame_uri), user);
        return false;
    }
    // The runtime's launch of `uri`, after the navigation's starting event: a runtime with
    // ICoreWebView2_18 asks its handlers first; one that is not cancelled is launched.
    void launch_later(const std::wstring& uri, const std::wstring& origin, BOOL user) {
        later(
            [this, uri, origin, user] {
                ComPtr<FakeLaunchArgs> args(new FakeLaunchArgs(uri, origin, user));
                if (state().offer_18 || state().offer_22) {
                    launching.raise(static_cast<ICoreWebView2*>(this),
                                    static_cast<ICoreWebView2LaunchingExternalUriSchemeEventArgs*>(args.get()));
                }
                if (!args->cancel) state().launches.push_back(uri);
            },
            this);
    }
    // The page's navigation in flight ends (the network's answer); false when there is none.
    bool complete_in_flight(BOOL success, int status, int http_status) {
        if (!in_flight_) return false;
        raise_completed(std::exchange(in_flight_, 0), success, status, http_status);
        return true;
    }
    void complete_later(UINT64 id, BOOL success, int status, int http_status) {
        later([this, id, success, status, http_status] { raise_completed(id, success, status, http_status); }, this);
    }
    void raise_completed(UINT64 id, BOOL success, int status, int http_status);
    FAKE_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler, starting)
    FAKE_UNUSED(9)
    FAKE_UNUSED(10)
    FAKE_UNUSED(11)
    FAKE_UNUSED(12)
    FAKE_UNUSED(13)
    FAKE_UNUSED(14)
    FAKE_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler, completed)
    FAKE_EVENT(FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler, frame_starting)
    FAKE_UNUSED(19)
    FAKE_UNUSED(20)
    FAKE_UNUSED(21)
    FAKE_UNUSED(22)
    FAKE_EVENT(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler, permissions)
    FAKE_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler, failed)
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
        if (!script) return E_INVALIDARG;
        state().scripts.emplace_back(script);
        ++own_scripts_;
        const auto held = ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::retain(handler);
        const int id = static_cast<int>(state().scripts.size());
        // The script goes to the browser process and back: it is ready a turn of the loop after
        // a navigation started at the same time has created its document.
        later(
            [this, held, id] {
                later(
                    [held, id] {
                        ++state().scripts_ready;
                        if (held) call_handler(held.get(), S_OK, std::to_wstring(id).c_str());
                    },
                    this);
            },
            this);
        return S_OK;
    }
    FAKE_UNUSED(28)
    FAKE_UNUSED(29)
    FAKE_UNUSED(30)
    HRESULT STDMETHODCALLTYPE Reload() override { return ++state().reloads, S_OK; }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
        state().last_posted_json = json ? json : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR) override { return S_OK; }
    FAKE_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler, messages)
    FAKE_UNUSED(36)
    FAKE_UNUSED(37)
    FAKE_UNUSED(38)
    FAKE_UNUSED(39)
    FAKE_UNUSED(40)
    FAKE_UNUSED(41)
    FAKE_UNUSED(42)
    HRESULT STDMETHODCALLTYPE Stop() override { return S_OK; }
    FAKE_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler, new_windows)
    FAKE_UNUSED(46)
    FAKE_UNUSED(47)
    FAKE_UNUSED(48)
    FAKE_UNUSED(49)
    FAKE_UNUSED(50)
    FAKE_UNUSED(51)
    FAKE_UNUSED(52)
    FAKE_UNUSED(53)
    FAKE_UNUSED(54)
    FAKE_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler, resources)
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR glob, int) override {
        if (!glob) return E_INVALIDARG;
        state().filters.emplace_back(glob);
        state().filter_source_kinds = -1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR glob, int) override {
        std::erase(state().filters, std::wstring(glob ? glob : L""));
        return S_OK;
    }
    FAKE_EVENT(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler, close_requested)
    FAKE_UNUSED(61)
    FAKE_UNUSED(62)
    FAKE_UNUSED(63)
    FAKE_UNUSED(64)
    FAKE_UNUSED(65)
    FAKE_UNUSED(66)
    FAKE_UNUSED(67)
    FAKE_UNUSED(68)
    FAKE_UNUSED(69)
    FAKE_UNUSED_TEN(7)
    FAKE_UNUSED_TEN(8)
    FAKE_UNUSED_TEN(9)
    FAKE_UNUSED_TEN(10)
    FAKE_UNUSED(110)
    FAKE_UNUSED(111)
    FAKE_UNUSED(112)
    FAKE_UNUSED(113)
    FAKE_UNUSED(114)
    FAKE_UNUSED(115)
    FAKE_UNUSED(116)
    FAKE_EVENT(LaunchingExternalUriScheme, ICoreWebView2LaunchingExternalUriSchemeEventHandler, launching)
    FAKE_UNUSED(119)
    FAKE_UNUSED(120)
    FAKE_UNUSED(121)
    FAKE_UNUSED(122)
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(LPCWSTR glob, int,
                                                                                  unsigned kinds) override {
        if (!glob) return E_INVALIDARG;
        state().filters.emplace_back(glob);
        state().filter_source_kinds = static_cast<int>(kinds);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilterWithRequestSourceKinds(LPCWSTR glob, int,
                                                                                     unsigned) override {
        std::erase(state().filters, std::wstring(glob ? glob : L""));
        return S_OK;
    }

    // The controller closed: the web view raises nothing more and holds no handler.
    void clear() {
        forget_work_of(this);
        in_flight_ = 0;
        closed_ = true;
        std::erase(g_views, this);
        starting.clear();
        frame_starting.clear();
        completed.clear();
        failed.clear();
        permissions.clear();
        messages.clear();
        new_windows.clear();
        resources.clear();
        close_requested.clear();
        launching.clear();
    }
    [[nodiscard]] std::size_t handler_count() const {
        return starting.size() + frame_starting.size() + completed.size() + failed.size() + permissions.size() +
               messages.size() + new_windows.size() + resources.size() + close_requested.size() + launching.size();
    }
    // The page's window.open() is shown in this web view, which then opens `uri` itself.
    void become_popup(const std::wstring& uri, BOOL user) {
        popup_ = true;
        // A new window of a blank page shows its first, empty document without navigating.
        if (uri.empty() || uri == L"about:blank") return;
        later([this, uri, user] { start_navigation(uri, user, nullptr); }, this);
    }
    // Whether this web view may be set as a new window: made by `environment`, never navigated,
    // no popup yet and not closed.
    [[nodiscard]] bool may_become_popup(const FakeEnvironment* environment) const {
        return environment == environment_ && !navigated_ && !popup_ && !closed_;
    }
    [[nodiscard]] bool popup() const { return popup_; }
    [[nodiscard]] const FakeEnvironment* environment() const { return environment_; }
    // A script, a message or resource handler, or web messages left on: a way to the native side.
    [[nodiscard]] bool has_bridge() const {
        return own_scripts_ > 0 || messages.size() > 0 || resources.size() > 0 || settings_->web_messages;
    }

    EventList<ICoreWebView2NavigationStartingEventHandler> starting;
    EventList<ICoreWebView2NavigationStartingEventHandler> frame_starting;
    EventList<ICoreWebView2NavigationCompletedEventHandler> completed;
    EventList<ICoreWebView2ProcessFailedEventHandler> failed;
    EventList<ICoreWebView2PermissionRequestedEventHandler> permissions;
    EventList<ICoreWebView2WebMessageReceivedEventHandler> messages;
    EventList<ICoreWebView2NewWindowRequestedEventHandler> new_windows;
    EventList<ICoreWebView2WebResourceRequestedEventHandler> resources;
    EventList<ICoreWebView2WindowCloseRequestedEventHandler> close_requested;
    EventList<ICoreWebView2LaunchingExternalUriSchemeEventHandler> launching;

  private:
    std::vector<std::wstring>& navigations() { return popup_ ? state().popup_navigations : state().navigations; }
    [[nodiscard]] const std::vector<std::wstring>& navigations() const {
        return popup_ ? state().popup_navigations : state().navigations;
    }
    [[nodiscard]] std::wstring current_source() const {
        const auto& list = navigations();
        return list.empty() || !navigated_ ? L"about:blank" : list.back();
    }

    const FakeEnvironment* environment_;
    std::shared_ptr<ViewSettings> settings_ = std::make_shared<ViewSettings>();
    UINT64 in_flight_ = 0;  // the page's navigation that has started and not yet completed
    bool navigated_ = false;
    bool popup_ = false;
    bool closed_ = false;
    int own_scripts_ = 0;
};

FakeWebView* main_view() {
    const auto it = std::ranges::find_if(g_views, [](const FakeWebView* v) { return !v->popup(); });
    return it == g_views.end() ? nullptr : *it;
}

FakeWebView* popup_view(int index) {
    for (auto* view : g_views) {
        if (view->popup() && index-- == 0) return view;
    }
    return nullptr;
}

HRESULT FakeNewWindowArgs::put_NewWindow(ICoreWebView2* v) {
    if (decided_) return kTooLate;
    const auto it =
        std::ranges::find_if(g_views, [&](FakeWebView* view) { return static_cast<ICoreWebView2*>(view) == v; });
    // The web view of the same environment as the opener's, fresh: the runtime refuses any other.
    if (!v || it == g_views.end() || !(*it)->may_become_popup(environment_)) return E_INVALIDARG;
    new_window_ = ComPtr<ICoreWebView2>::retain(v);
    return S_OK;
}

HRESULT FakeNewWindowArgs::get_NewWindow(ICoreWebView2** v) {
    if (new_window_) new_window_->AddRef();
    *v = new_window_.get();
    return S_OK;
}

HRESULT FakeNewWindowArgs::GetDeferral(ICoreWebView2Deferral** v) {
    if (!v) return E_POINTER;
    if (decided_ || deferred_) return *v = nullptr, kTooLate;
    deferred_ = true;
    *v = new FakeDeferral(ComPtr<FakeNewWindowArgs>::retain(this));
    return S_OK;
}

void FakeNewWindowArgs::decide() {
    if (decided_) return;
    decided_ = true;
    const auto it = std::ranges::find_if(g_views, [&](FakeWebView* view) {
        return new_window_ && static_cast<ICoreWebView2*>(view) == new_window_.get();
    });
    if (it != g_views.end()) {
        (*it)->become_popup(uri_, user_);
    } else if (!handled) {
        // Left to the runtime: a window of its own, which the host knows nothing of.
        ++state().runtime_popups;
    }
}

class FakeController final : public Object<ICoreWebView2Controller> {
  public:
    explicit FakeController(const FakeEnvironment* environment) : view_(new FakeWebView(environment)) {
        g_controllers.push_back(this);
        // Every controller starts at 100 %: the runtime keeps no zoom across sessions.
        if (view_.get() == main_view()) state().zoom_factor = 1.0;
    }
    ~FakeController() override { std::erase(g_controllers, this); }
    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* v) override { return *v = state().visible == 1, S_OK; }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL v) override { return state().visible = v ? 1 : 0, S_OK; }
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT* v) override { return *v = state().bounds, S_OK; }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT v) override { return state().bounds = v, S_OK; }
    HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* v) override {
        if (!v) return E_POINTER;
        return *v = state().zoom_factor, S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double v) override {
        if (closed_) return E_UNEXPECTED;
        if (!(v > 0)) return E_INVALIDARG;
        ++state().zoom_puts;
        zoom(v);
        return S_OK;
    }
    FAKE_EVENT(ZoomFactorChanged, ICoreWebView2ZoomFactorChangedEventHandler, zoom_changed_)
    FAKE_UNUSED(11)
    HRESULT STDMETHODCALLTYPE MoveFocus(int reason) override {
        ++state().focus_moves;
        state().focus_reason = reason;
        return S_OK;
    }
    FAKE_UNUSED(13)
    FAKE_UNUSED(14)
    FAKE_UNUSED(15)
    FAKE_UNUSED(16)
    FAKE_UNUSED(17)
    FAKE_UNUSED(18)
    FAKE_UNUSED(19)
    FAKE_UNUSED(20)
    FAKE_UNUSED(21)
    FAKE_UNUSED(22)
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return ++state().parent_moves, S_OK; }
    HRESULT STDMETHODCALLTYPE Close() override {
        if (closed_) return S_OK;
        closed_ = true;
        ++state().controllers_closed;
        // Synchronous, and lets go of every handler, as the runtime's does.
        zoom_changed_.clear();
        if (view_) view_->clear();
        view_.reset();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** v) override {
        if (!view_) return *v = nullptr, E_UNEXPECTED;
        view_->AddRef();
        *v = view_.get();
        return S_OK;
    }

    // The page's zoom changes (ours, or the user's keys and wheel): held within the runtime's
    // range, told later through the loop, and only when it changed.
    void zoom(double factor) {
        factor = std::clamp(factor, 0.25, 5.0);
        if (factor == state().zoom_factor) return;
        state().zoom_factor = factor;
        later(
            [held = ComPtr<FakeController>::retain(this)] {
                held->zoom_changed_.raise(static_cast<ICoreWebView2Controller*>(held.get()),
                                          static_cast<IUnknown*>(nullptr));
            },
            view_.get());
    }
    [[nodiscard]] std::size_t zoom_handler_count() const { return zoom_changed_.size(); }
    [[nodiscard]] const FakeWebView* view() const { return view_.get(); }

  private:
    ComPtr<FakeWebView> view_;
    EventList<ICoreWebView2ZoomFactorChangedEventHandler> zoom_changed_;
    bool closed_ = false;
};

class FakeEnvironment final : public Object<ICoreWebView2Environment> {
  public:
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        if (!parent || !handler) return E_INVALIDARG;
        auto held = ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::retain(handler);
        later([held, environment = static_cast<const FakeEnvironment*>(this)] {
            const HRESULT fail = state().fail_controller;
            if (FAILED(fail)) {
                call_handler(held.get(), fail, nullptr);
                return;
            }
            ComPtr<FakeController> controller(new FakeController(environment));
            ++state().controllers;
            call_handler(held.get(), S_OK, controller.get());
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR, LPCWSTR headers,
                                                        ICoreWebView2WebResourceResponse** out) override {
        if (!out) return E_POINTER;
        std::string body;
        if (content) {
            char buffer[4096];
            ULONG got = 0;
            while (SUCCEEDED(content->Read(buffer, sizeof buffer, &got)) && got > 0) body.append(buffer, got);
        }
        *out = new FakeResponse(std::move(body), status, headers ? headers : L"");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* v) override {
        return *v = co_string(L"120.0.0.0"), S_OK;
    }
};

// The controller of the web view the test talks to.
FakeController* main_controller() {
    const auto it =
        std::ranges::find_if(g_controllers, [](const FakeController* c) { return c->view() == main_view(); });
    return it == g_controllers.end() || !main_view() ? nullptr : *it;
}

// Raises a new-window request on `view`: 1 when a handler marked it handled by the time they
// returned.
int raise_new_window(FakeWebView& view, const ComPtr<FakeNewWindowArgs>& args) {
    view.new_windows.raise(static_cast<ICoreWebView2*>(&view),
                           static_cast<ICoreWebView2NewWindowRequestedEventArgs*>(args.get()));
    const int handled = args->handled ? 1 : 0;
    args->handlers_returned();
    return handled;
}

// Returns the full length whatever fits, so a caller can spot a cut text. "hello" into 4
// characters writes "hel" and a terminator and returns 5; with no buffer it just measures.
std::size_t copy_out(const std::wstring& text, wchar_t* out, int capacity) {
    if (out && capacity > 0) {
        const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(capacity - 1));
        std::copy(text.c_str(), text.c_str() + n, out);
        out[n] = L'\0';
    }
    return text.size();
}

}  // namespace

void FakeWebView::raise_completed(UINT64 id, BOOL success, int status, int http_status) {
    // Held across the raise, so the arguments stay valid for every handler, whatever each does
    // with its own references.
    ComPtr<FakeCompletedArgs> args(new FakeCompletedArgs(id, success, status, http_status));
    completed.raise(static_cast<ICoreWebView2*>(this),
                    static_cast<ICoreWebView2NavigationCompletedEventArgs*>(args.get()));
}

extern "C" {

__declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(bool, int runtime_type, PCWSTR user_data_folder, IUnknown*,
                                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    // 0: an installed runtime, 1: a fixed folder.
    if (!handler || (runtime_type != 0 && runtime_type != 1)) return E_INVALIDARG;
    // Recorded as soon as the arguments pass, so it can be read even if creating the environment
    // fails later. Null is stored as empty text.
    state().user_data_folder = user_data_folder ? user_data_folder : L"";
    auto held = ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::retain(handler);
    // Returns at once; the handler hears later, through the caller's message loop.
    later([held] {
        // Looked up when the queued work runs, as for controllers.
        const HRESULT fail = state().fail_environment;
        if (FAILED(fail)) {
            call_handler(held.get(), fail, nullptr);
            return;
        }
        ComPtr<FakeEnvironment> environment(new FakeEnvironment);
        ++state().environments;
        // The handler must add its own reference to keep the environment; the one held here ends
        // with this function.
        call_handler(held.get(), S_OK, environment.get());
    });
    return S_OK;
}

// The loader DLL's export, for the copy of this DLL that stands in for the loader beside an
// executable: it ends in the same environment.
__declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(PCWSTR browser_folder, PCWSTR user_data_folder, IUnknown* options,
                                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    // Naming a browser folder is an error here, and such a call is not counted as a loader call.
    if (browser_folder) return E_INVALIDARG;
    ++state().loader_calls;
    return CreateWebViewEnvironmentWithOptionsInternal(true, 0, user_data_folder, options, handler);
}

// Sets the code for one stage and leaves the others alone; S_OK lifts it again. An unknown stage
// is ignored.
__declspec(dllexport) void fake_runtime_fail(int stage, HRESULT code) {
    if (stage == kFakeFailEnvironment) state().fail_environment = code;
    if (stage == kFakeFailController) state().fail_controller = code;
    if (stage == kFakeFailRegistration) state().fail_call = code;
}

__declspec(dllexport) void fake_runtime_offer(int feature, int offered) {
    if (feature == kFakeOfferWebView22) state().offer_22 = offered != 0;
    if (feature == kFakeOfferWebView18) state().offer_18 = offered != 0;
}

__declspec(dllexport) void fake_runtime_status(FakeRuntimeStatus* out) {
    if (!out) return;
    const auto& s = state();
    out->live_objects = g_live_objects;
    out->environments = s.environments;
    out->controllers = s.controllers;
    out->controllers_closed = s.controllers_closed;
    out->web_view_alive = main_view() != nullptr;
    // Of every web view: a popup's handlers count as much as the main one's.
    out->handlers = 0;
    for (const auto* view : g_views) out->handlers += static_cast<int>(view->handler_count());
    out->navigations = static_cast<int>(s.navigations.size());
    out->scripts = static_cast<int>(s.scripts.size());
    out->filters = static_cast<int>(s.filters.size());
    out->zoom_control = s.zoom_control;
    out->visible = s.visible;
    out->bounds = s.bounds;
    out->parent_moves = s.parent_moves;
    out->reloads = s.reloads;
    out->pending = static_cast<int>(s.queue.size());
    out->first_document_scripts = s.document_scripts.empty() ? -1 : s.document_scripts.front();
    out->filter_source_kinds = s.filter_source_kinds;
    out->focus_moves = s.focus_moves;
    out->focus_reason = s.focus_reason;
    out->last_navigation_id = static_cast<int>(s.last_navigation_id);
    out->pages = static_cast<int>(s.pages.size());
    out->loader_calls = s.loader_calls;
    out->zoom_factor = s.zoom_factor;
    out->zoom_puts = s.zoom_puts;
    const auto* controller = main_controller();
    out->zoom_handlers = controller ? static_cast<int>(controller->zoom_handler_count()) : 0;
    out->popups = static_cast<int>(std::ranges::count_if(g_views, [](const FakeWebView* v) { return v->popup(); }));
    out->popup_navigations = static_cast<int>(s.popup_navigations.size());
    out->popup_bridges = static_cast<int>(
        std::ranges::count_if(g_views, [](const FakeWebView* v) { return v->popup() && v->has_bridge(); }));
    out->runtime_popups = s.runtime_popups;
    out->open_deferrals = s.open_deferrals;
    out->external_launches = static_cast<int>(s.launches.size());
}

__declspec(dllexport) std::size_t fake_runtime_text(int which, int index, wchar_t* out, int capacity) {
    const auto& s = state();
    const auto pick = [&](const std::vector<std::wstring>& list) {
        const std::size_t i = index < 0 ? list.size() - 1 : static_cast<std::size_t>(index);
        return list.empty() || i >= list.size() ? std::wstring() : list[i];
    };
    switch (which) {
        case kFakeTextNavigation:
            return copy_out(pick(s.navigations), out, capacity);
        case kFakeTextScript:
            return copy_out(pick(s.scripts), out, capacity);
        case kFakeTextFilter:
            return copy_out(pick(s.filters), out, capacity);
        case kFakeTextUserDataFolder:
            return copy_out(s.user_data_folder, out, capacity);
        case kFakeTextPostedJson:
            return copy_out(s.last_posted_json, out, capacity);
        case kFakeTextPage:
            return copy_out(pick(s.pages), out, capacity);
        case kFakeTextPopupNavigation:
            return copy_out(pick(s.popup_navigations), out, capacity);
        case kFakeTextLaunch:
            return copy_out(pick(s.launches), out, capacity);
        default:
            return copy_out(L"", out, capacity);
    }
}

__declspec(dllexport) int fake_runtime_request(const wchar_t* uri, int* status, char* body, int capacity) {
    auto* view = main_view();
    if (!view || !uri) return -2;
    const std::wstring text(uri);
    bool filtered = false;
    for (const auto& filter : state().filters) filtered = filtered || glob_matches(filter, text);
    // Without a matching filter the runtime goes to the network itself; the shell never hears.
    if (!filtered) return -3;
    ComPtr<FakeResourceArgs> args(new FakeResourceArgs(text));
    view->resources.raise(static_cast<ICoreWebView2*>(view),
                          static_cast<ICoreWebView2WebResourceRequestedEventArgs*>(args.get()));
    auto* response = static_cast<FakeResponse*>(args->response());
    if (!response) return -1;
    if (status) *status = response->status;
    if (body && capacity > 0) {
        const std::size_t n = std::min<std::size_t>(response->body.size(), static_cast<std::size_t>(capacity));
        std::copy(response->body.data(), response->body.data() + n, body);
    }
    return static_cast<int>(response->body.size());
}

__declspec(dllexport) int fake_runtime_post_message(const wchar_t* source, const wchar_t* json) {
    auto* view = main_view();
    if (!view || !source || !json) return -2;
    state().last_posted_json.clear();
    ComPtr<FakeMessageArgs> args(new FakeMessageArgs(source, json));
    view->messages.raise(static_cast<ICoreWebView2*>(view),
                         static_cast<ICoreWebView2WebMessageReceivedEventArgs*>(args.get()));
    return state().last_posted_json.empty() ? 0 : 1;
}

__declspec(dllexport) int fake_runtime_navigation_starting(const wchar_t* uri, int user_initiated) {
    auto* view = main_view();
    if (!view || !uri) return -2;
    return view->start_navigation(uri, user_initiated ? TRUE : FALSE, nullptr) ? 1 : 0;
}

__declspec(dllexport) int fake_runtime_new_window(const wchar_t* uri, int user_initiated) {
    auto* view = main_view();
    if (!view || !uri) return -2;
    return raise_new_window(*view, ComPtr<FakeNewWindowArgs>(
                                       new FakeNewWindowArgs(view->environment(), uri, user_initiated ? TRUE : FALSE)));
}

__declspec(dllexport) int fake_runtime_new_window_sized(const wchar_t* uri, int user_initiated, int width, int height) {
    auto* view = main_view();
    if (!view || !uri) return -2;
    return raise_new_window(*view, ComPtr<FakeNewWindowArgs>(
                                       new FakeNewWindowArgs(view->environment(), uri, user_initiated ? TRUE : FALSE,
                                                             static_cast<UINT32>(width), static_cast<UINT32>(height))));
}

__declspec(dllexport) int fake_runtime_navigation_completed(int success, int web_error_status, int http_status) {
    auto* view = main_view();
    if (!view) return -2;
    return view->complete_in_flight(success ? TRUE : FALSE, web_error_status, http_status) ? 0 : -3;
}

__declspec(dllexport) int fake_runtime_navigation_completed_id(int id, int success, int web_error_status,
                                                               int http_status) {
    auto* view = main_view();
    if (!view) return -2;
    view->raise_completed(static_cast<UINT64>(id), success ? TRUE : FALSE, web_error_status, http_status);
    return 0;
}

// Raises permission-requested for content at `uri`; returns the state the shell left (0 default:
// the runtime's prompt asks; 2 denied).
__declspec(dllexport) int fake_runtime_permission_requested(const wchar_t* uri, int kind) {
    auto* view = main_view();
    if (!view) return -2;
    ComPtr<FakePermissionArgs> args(new FakePermissionArgs(uri, kind));
    view->permissions.raise(static_cast<ICoreWebView2*>(view),
                            static_cast<ICoreWebView2PermissionRequestedEventArgs*>(args.get()));
    return args->state;
}

__declspec(dllexport) int fake_runtime_process_failed(int kind) {
    auto* view = main_view();
    if (!view) return -2;
    ComPtr<FakeProcessFailedArgs> args(new FakeProcessFailedArgs(kind));
    view->failed.raise(static_cast<ICoreWebView2*>(view),
                       static_cast<ICoreWebView2ProcessFailedEventArgs*>(args.get()));
    return 0;
}

__declspec(dllexport) int fake_runtime_frame_navigation_starting(const wchar_t* frame_uri, const wchar_t* uri,
                                                                 int user_initiated) {
    auto* view = main_view();
    if (!view || !frame_uri || !uri) return -2;
    return view->start_frame_navigation(frame_uri, uri, user_initiated ? TRUE : FALSE) ? 1 : 0;
}

__declspec(dllexport) int fake_runtime_launch(const wchar_t* uri, const wchar_t* initiating_origin,
                                              int user_initiated) {
    auto* view = main_view();
    if (!view || !uri || !initiating_origin) return -2;
    view->launch_later(uri, initiating_origin, user_initiated ? TRUE : FALSE);
    return 0;
}

__declspec(dllexport) int fake_runtime_popup_navigation_starting(int index, const wchar_t* uri, int user_initiated) {
    auto* popup = popup_view(index);
    if (!popup || !uri) return -2;
    return popup->start_navigation(uri, user_initiated ? TRUE : FALSE, nullptr) ? 1 : 0;
}

__declspec(dllexport) int fake_runtime_popup_close(int index) {
    auto* popup = popup_view(index);
    if (!popup) return -2;
    popup->close_requested.raise(static_cast<ICoreWebView2*>(popup), static_cast<IUnknown*>(nullptr));
    return 0;
}

__declspec(dllexport) int fake_runtime_user_zoom(double factor) {
    auto* controller = main_controller();
    if (!controller) return -2;
    // With the zoom control turned off the runtime's keys, wheel and pinch do nothing.
    if (state().zoom_control == 0) return 1;
    controller->zoom(factor);
    return 0;
}

}  // extern "C"

namespace {

// The page's question is answered (by the shell, or by the user in the runtime's prompt).
void decide_page_downloads(bool allowed) {
    auto& s = state();
    auto& hold = s.page_downloads;
    hold.asking = false;
    hold.answer = allowed ? 1 : 0;
    (allowed ? s.downloads_gone : s.downloads_refused) += std::exchange(hold.waiting, 0);
}

void start_page_download(const std::wstring& uri, bool user) {
    auto& s = state();
    auto& hold = s.page_downloads;
    // A page that was left took its question and what it held along.
    if (hold.page != s.navigations.size()) {
        hold = FakeState::PageDownloads{s.navigations.size()};
        s.download_prompt_open = false;
    }
    if (user || hold.answer == 1) {
        ++s.downloads_gone;
    } else if (hold.answer == 0) {
        ++s.downloads_refused;
    } else if (hold.asking) {
        ++hold.waiting;
    } else if (!hold.first_went) {
        hold.first_went = true;
        ++s.downloads_gone;
    } else if (auto* view = main_view()) {
        hold.asking = true;
        hold.waiting = 1;
        ComPtr<FakePermissionArgs> args(new FakePermissionArgs(uri, kFakePermissionMultipleDownloads, FALSE));
        view->permissions.raise(static_cast<ICoreWebView2*>(view),
                                static_cast<ICoreWebView2PermissionRequestedEventArgs*>(args.get()));
        if (args->state == kPermissionDefault) {
            ++s.download_prompts;
            s.download_prompt_open = true;
        } else {
            decide_page_downloads(args->state == kPermissionAllow);
        }
    }
}

}  // namespace

extern "C" {

__declspec(dllexport) int fake_runtime_page_download(const wchar_t* uri, int user_initiated) {
    auto* view = main_view();
    if (!view || !uri) return -2;
    later([text = std::wstring(uri), user = user_initiated != 0] { start_page_download(text, user); }, view);
    return 0;
}

__declspec(dllexport) int fake_runtime_answer_download_prompt(int allow) {
    auto* view = main_view();
    if (!view || !state().download_prompt_open) return -3;
    later(
        [allow] {
            state().download_prompt_open = false;
            decide_page_downloads(allow != 0);
        },
        view);
    return 0;
}

__declspec(dllexport) void fake_runtime_downloads(FakeDownloads* out) {
    if (!out) return;
    const auto& s = state();
    out->gone = s.downloads_gone;
    out->refused = s.downloads_refused;
    out->waiting = s.page_downloads.waiting;
    out->prompts = s.download_prompts;
    out->prompt_open = s.download_prompt_open ? 1 : 0;
}

}  // extern "C"
