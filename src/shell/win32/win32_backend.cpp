// The Windows backend: one Win32 window per window definition, a WebView2 web view inside it,
// and a message-only window through which other threads reach the main thread.

#include <windows.h>

#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "manifest/command_names.hpp"
#include "os/native_text.hpp"
#include "shell/app_state.hpp"
#include "shell/backend.hpp"
#include "shell/bridge.hpp"
#include "shell/failure_page.hpp"
#include "shell/hand_off_notices.hpp"
#include "shell/link_rule.hpp"
#include "shell/win32/dpi.hpp"
#include "shell/win32/failure_panel.hpp"
#include "shell/win32/notice_bar.hpp"
#include "shell/win32/system_open.hpp"
#include "shell/win32/user_data_folder.hpp"
#include "shell/win32/webview_bridge.hpp"
#include "shell/win32/webview_host.hpp"
#include "shell/win32/window_icon.hpp"
#include "shell/win32/window_links.hpp"
#include "shell/window_sizing.hpp"
#include "shell/zoom_level_store.hpp"

namespace vantil::shell::win32 {

class Win32Backend;

namespace {

constexpr wchar_t kWindowClass[] = L"VantilStudioWindow";
constexpr wchar_t kControlClass[] = L"VantilStudioControl";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kExStyle = 0;
// Messages to the control window.
constexpr UINT kExitMessage = WM_APP + 1;     // wParam: the exit code
constexpr UINT kCleanupMessage = WM_APP + 2;  // releases every window and web view
constexpr UINT kOpenMessage = WM_APP + 3;     // lParam: a HandOff* for the system's handler
// To a studio window: start its web view again (Try Again), outside the button's own message.
constexpr UINT kRetryMessage = WM_APP + 4;
constexpr wchar_t kLocalOrigin[] = L"http://vantil.localhost";

std::wstring widen(std::string_view text) {
    const auto wide = os::utf8_to_utf16(text);
    return {wide.begin(), wide.end()};
}

// An address on its way to the system's handler, and the window whose bar tells when no
// program takes it.
struct HandOff {
    std::string url;
    HWND from = nullptr;
};

struct WindowEntry {
    Win32Backend* backend = nullptr;
    manifest::WindowSpec spec;
    HWND hwnd = nullptr;
    NoticeBar notice;      // what happened outside the page
    FailurePanel failure;  // says why there is no web content, offers the download and Try Again
    UINT dpi = kBaseDpi;
    IconHandle big_icon;
    std::unique_ptr<WebViewHost> web_view;
    std::unique_ptr<WindowLinks> links;  // the link rule for its page and the popups it opened
    int failed_attempts = 0;             // in a row, for the growing pause of our failure page
};

}  // namespace

class Win32Backend final : public Backend, private LinkHost {
  public:
    Win32Backend(ShellOptions options, std::string key)
        : options_(std::move(options)), key_(std::move(key)), rule_(std::vector<std::string>{}) {}
    Win32Backend(const Win32Backend&) = delete;
    Win32Backend& operator=(const Win32Backend&) = delete;
    ~Win32Backend() override {
        if (!control_) return;
        // Messages that still arrive find no backend behind the window.
        SetWindowLongPtrW(control_, GWLP_USERDATA, 0);
        if (on_main_thread()) DestroyWindow(control_);
    }

    std::expected<void, std::string> start(const AppHandle& app) override {
        main_thread_ = GetCurrentThreadId();
        app_.emplace(app);
        std::vector<std::string> own;
        for (const auto& spec : app.manifest().windows) {
            if (spec.url_is_external) own.push_back(spec.url);
        }
        rule_ = LinkRule(std::move(own), local_origin());
        opener_ = options_.open_in_system ? options_.open_in_system : shell_opener();
        instance_ = GetModuleHandleW(nullptr);

        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.style = CS_HREDRAW | CS_VREDRAW;
        window_class.lpfnWndProc = &Win32Backend::window_proc;
        window_class.hInstance = instance_;
        window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        window_class.lpszClassName = kWindowClass;
        class_icon_ = module_icon(GetSystemMetrics(SM_CXICON));
        class_small_icon_ = module_icon(GetSystemMetrics(SM_CXSMICON));
        window_class.hIcon = class_icon_.get();
        window_class.hIconSm = class_small_icon_.get();
        // A second application in the same process (tests) finds the classes registered.
        if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return std::unexpected(last_error("the window class was refused"));

        return {};
    }

    std::expected<void, std::string> create_window(const manifest::WindowSpec& spec) override {
        auto entry = std::make_unique<WindowEntry>();
        entry->backend = this;
        entry->spec = spec;
        DWORD style = kStyle;
        if (!spec.resizable) style &= ~WS_THICKFRAME;
        if (!spec.maximizable || !spec.resizable) style &= ~WS_MAXIMIZEBOX;
        if (!spec.minimizable) style &= ~WS_MINIMIZEBOX;
        DWORD ex_style = kExStyle;
        if (spec.always_on_top) ex_style |= WS_EX_TOPMOST;
        if (spec.skip_taskbar) ex_style |= WS_EX_TOOLWINDOW;

        // Created hidden at the system's position with the size it has on the primary monitor,
        // where the system puts a new window; then placed for the DPI and work area of the
        // monitor it landed on, which mostly leaves nothing to change.
        MONITORINFO primary{};
        primary.cbSize = sizeof primary;
        GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &primary);
        const PixelSize first = frame_size(spec, style, ex_style, system_dpi(), primary.rcWork);
        HWND hwnd = CreateWindowExW(ex_style, kWindowClass, widen(spec.title).c_str(), style, CW_USEDEFAULT,
                                    CW_USEDEFAULT, first.width, first.height, nullptr, nullptr, instance_, entry.get());
        if (!hwnd) return std::unexpected(last_error("the window was refused"));
        entry->dpi = dpi_for_window(hwnd);
        place_window(*entry, style, ex_style);

        auto* raw = entry.get();
        windows_.push_back(std::move(entry));
        // Shown before the web view starts: its environment and controller arrive later anyway.
        if (spec.visible) {
            ShowWindow(hwnd, spec.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
            if (spec.focus) SetForegroundWindow(hwnd);
        }
        // The class carries the same icon group's images, so the window shows them from the
        // start; its own icon from the default image is made once it is on screen.
        if (const auto& icon = app_->manifest().default_window_icon) raw->big_icon = icon_from_image(*icon);
        if (raw->big_icon.get())
            SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(raw->big_icon.get()));
        // The class's small icon, already decoded: the backend outlives its windows.
        if (class_small_icon_.get())
            SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(class_small_icon_.get()));
        if (auto control = start_control(); !control) return control;
        if (auto com = start_com(); !com) return com;
        start_web_view(*raw);
        if (spec.visible) UpdateWindow(hwnd);
        return {};
    }

    std::size_t window_count() const override { return windows_.size(); }

    int run_event_loop() override {
        if (windows_.empty()) return 0;
        loop_running_ = true;
        MSG msg;
        int code = 0;
        for (;;) {
            const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
            if (got == 0) {
                code = static_cast<int>(msg.wParam);
                break;
            }
            if (got == -1) break;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        loop_running_ = false;
        return code;
    }

    bool request_exit(int code) override {
        if (!loop_running_ || !control_) return false;
        return PostMessageW(control_, kExitMessage, static_cast<WPARAM>(static_cast<unsigned>(code)), 0) != 0;
    }

    void cleanup() override {
        if (on_main_thread() || !control_) {
            release();
            return;
        }
        // Window and web-view objects belong to the main thread: it does the work while this
        // thread waits. A main thread that does not turn its loop is not waited for forever.
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(control_, kCleanupMessage, 0, 0, SMTO_NORMAL, 5000, &result)) {
            // Nothing else can be done from here; the process is about to end anyway.
        }
    }

    bool on_main_thread() const override { return GetCurrentThreadId() == main_thread_; }

    std::string local_origin() const override {
        return os::utf16_to_utf8(
            std::u16string(reinterpret_cast<const char16_t*>(kLocalOrigin), std::size(kLocalOrigin) - 1));
    }

    std::expected<nlohmann::json, std::string> window_command(std::string_view label, std::string_view command,
                                                              const nlohmann::json&) override {
        const auto it =
            std::ranges::find(windows_, label, [](const auto& e) { return std::string_view(e->spec.label); });
        if (it == windows_.end()) return std::unexpected("no window \"" + std::string(label) + "\"");
        const auto& entry = **it;
        if (command == manifest::commands::kWindowTitle) {
            std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(entry.hwnd)) + 1, L'\0');
            title.resize(
                static_cast<std::size_t>(GetWindowTextW(entry.hwnd, title.data(), static_cast<int>(title.size()))));
            return nlohmann::json(os::utf16_to_utf8(std::u16string(title.begin(), title.end())));
        }
        if (command == manifest::commands::kWindowInnerSize) {
            RECT client{};
            GetClientRect(entry.hwnd, &client);
            return nlohmann::json{{"width", client.right - client.left},
                                  {"height", client.bottom - client.top},
                                  {"scaleFactor", static_cast<double>(entry.dpi) / kBaseDpi}};
        }
        return std::unexpected("command " + std::string(command) + " not found");
    }

  private:
    static std::string last_error(const char* what) {
        return std::string(what) + " (os error " + std::to_string(GetLastError()) + ")";
    }

    // The message-only window through which other threads reach this one. Nothing asks for it
    // before the first window is on screen (the update task starts after), so it is made then.
    std::expected<void, std::string> start_control() {
        if (control_) return {};
        WNDCLASSEXW control_class{};
        control_class.cbSize = sizeof control_class;
        control_class.lpfnWndProc = &Win32Backend::control_proc;
        control_class.hInstance = instance_;
        control_class.lpszClassName = kControlClass;
        if (!RegisterClassExW(&control_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return std::unexpected(last_error("the control class was refused"));
        control_ = CreateWindowExW(0, kControlClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance_, this);
        if (!control_) return std::unexpected(last_error("the control window was refused"));
        return {};
    }

    // Every web view object is single-threaded and answers through this thread's loop. Started
    // for the first web view, once its window is on screen: nothing before needs COM, and
    // mapping its libraries was a good part of the time to the window.
    std::expected<void, std::string> start_com() {
        if (com_started_) return {};
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (FAILED(com) && com != RPC_E_CHANGED_MODE) return std::unexpected(std::string("COM could not start"));
        com_started_ = true;
        return {};
    }

    // The window's frame for its logical size at `dpi`, no larger than the work area.
    static PixelSize frame_size(const manifest::WindowSpec& spec, DWORD style, DWORD ex_style, UINT dpi,
                                const RECT& work) {
        const PixelSize inner = scale_to_dpi(spec.width, spec.height, dpi);
        const RECT frame = frame_for_client(inner.width, inner.height, style, ex_style, dpi);
        return clamp_to_area({frame.right - frame.left, frame.bottom - frame.top},
                             {work.right - work.left, work.bottom - work.top});
    }

    void place_window(WindowEntry& entry, DWORD style, DWORD ex_style) {
        const auto& spec = entry.spec;
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(entry.hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
        const RECT work = monitor.rcWork;
        const PixelSize size = frame_size(spec, style, ex_style, entry.dpi, work);

        RECT current{};
        GetWindowRect(entry.hwnd, &current);
        int x = current.left, y = current.top;
        if (spec.x && spec.y) {
            x = scale_to_dpi(*spec.x, entry.dpi);
            y = scale_to_dpi(*spec.y, entry.dpi);
        } else if (spec.center) {
            x = work.left + (work.right - work.left - size.width) / 2;
            y = work.top + (work.bottom - work.top - size.height) / 2;
        } else {
            // The system's position, moved only as far as needed to keep the window on its
            // work area.
            x = fit_into(x, size.width, work.left, work.right);
            y = fit_into(y, size.height, work.top, work.bottom);
        }
        if (x == current.left && y == current.top && size.width == current.right - current.left &&
            size.height == current.bottom - current.top)
            return;
        SetWindowPos(entry.hwnd, nullptr, x, y, size.width, size.height, SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void start_web_view(WindowEntry& entry) {
        WebViewOptions options;
        options.url = entry.spec.url_is_external ? widen(entry.spec.url) : kLocalOrigin + widen(entry.spec.url);
        options.local_origin = kLocalOrigin;
        options.user_data_folder = user_data_folder(app_->manifest().identifier);
        options.bridge_script = webview_bridge_script();
        // The runtime's zoom keys and wheel follow the manifest; the level, when they are on, is
        // kept beside the web view's data folder.
        options.zoom_hotkeys = entry.spec.zoom_hotkeys_enabled;
        if (options.zoom_hotkeys && !zoom_levels_) {
            const std::filesystem::path web_data(options.user_data_folder);
            zoom_levels_ = web_data.empty() ? ZoomLevelStore() : ZoomLevelStore(web_data.parent_path() / L"zoom.json");
        }
        if (zoom_levels_) options.zoom_factor = zoom_levels_->level();

        WebViewCallbacks callbacks;
        auto* raw = &entry;
        callbacks.failed = [this, raw](const WebViewFailure& failure) { show_failure(*raw, failure); };
        callbacks.local_request = [this](const std::wstring& uri) { return local_document(uri); };
        callbacks.bridge_message = [this, raw](const std::wstring& source, const std::string& message) {
            return bridge_reply(*app_, raw->spec.label, source, message);
        };
        if (!entry.links)
            entry.links = std::make_unique<WindowLinks>(static_cast<LinkHost&>(*this), instance_, entry.hwnd,
                                                        widen(entry.spec.title));
        entry.links->apply(callbacks);
        callbacks.permission_requested = [this](const std::wstring& uri) {
            // Only the hosted origin's own content is asked about; the local origin's page
            // and any frame of another origin are denied without a prompt.
            const auto text = narrow(uri);
            return rule_.is_own(text) && net::origin_of(text) != net::origin_of(local_origin());
        };
        callbacks.navigation_completed = [raw](const std::wstring& uri, bool success, int status, int http_status) {
            navigation_ended(*raw, uri, success, status, http_status);
        };
        if (zoom_levels_) callbacks.zoom_changed = [this](double factor) { zoom_levels_->remember(factor); };
        entry.web_view = start_webview(entry.hwnd, std::move(options), std::move(callbacks));
        layout(entry);
    }

    static std::string narrow(const std::wstring& text) {
        return os::utf16_to_utf8(std::u16string(text.begin(), text.end()));
    }

    // LinkHost
    const LinkRule& link_rule() const override { return rule_; }

    void tell(HWND window, const std::string& text) override {
        if (auto* entry = entry_of(window)) tell(*entry, text);
    }

    // A word in the window's bar, above the page.
    void tell(WindowEntry& entry, const std::string& text) {
        if (released_ || !entry.hwnd) return;
        entry.notice.show(entry.hwnd, instance_, widen(text), entry.dpi);
        layout(entry);
    }

    WindowEntry* entry_of(HWND window) const {
        const auto it = std::ranges::find(windows_, window, [](const auto& e) { return e->hwnd; });
        return window && it != windows_.end() ? it->get() : nullptr;
    }

    // The system's handler may take its time or turn this thread's loop; neither may happen
    // inside the web view's own event, so the address goes through the control window.
    void open_later(std::string url, HWND from) override {
        auto* held = new HandOff{std::move(url), from};
        if (!control_ || !PostMessageW(control_, kOpenMessage, 0, reinterpret_cast<LPARAM>(held))) {
            hand_off(*held);
            delete held;
        }
    }

    void hand_off(const HandOff& hand_off) {
        if (opener_(hand_off.url)) return;
        if (auto* entry = entry_of(hand_off.from)) tell(*entry, no_program_notice(hand_off.url));
    }

    // The runtime's web error statuses that say the server's certificate was refused, and the
    // one for a navigation that was cancelled (by us or the page), which is no failure.
    static constexpr int kFirstCertificateStatus = 1;
    static constexpr int kLastCertificateStatus = 5;
    static constexpr int kUnknownStatus = 0;
    static constexpr int kCancelledStatus = 14;

    static void navigation_ended(WindowEntry& entry, const std::wstring& uri, bool success, int status,
                                 int http_status) {
        // A 5xx answer is the server's trouble, which may pass: our page retries it. The runtime
        // does not say which method the navigation used, so unlike on Linux a POST's answer is
        // replaced too; the retry is a plain load of the address and sends nothing again.
        if (http_status >= 500 && http_status <= 599) {
            show_failure_page(entry, LoadFailure::ServerError, uri, http_status);
            return;
        }
        if (success) {
            entry.failed_attempts = 0;
            return;
        }
        // An unknown status is what another HTTP error gives (or any, from a runtime that does
        // not tell the status): the server's own page stays.
        if (status == kCancelledStatus || status == kUnknownStatus) return;
        const bool certificate = status >= kFirstCertificateStatus && status <= kLastCertificateStatus;
        show_failure_page(entry, certificate ? LoadFailure::Certificate : LoadFailure::NoConnection, uri, 0);
    }

    static void show_failure_page(WindowEntry& entry, LoadFailure failure, const std::wstring& uri, int http_status) {
        if (!entry.web_view || uri.empty()) return;
        const auto html = failure_page_html(failure, narrow(uri), http_status, ++entry.failed_attempts);
        entry.web_view->show_document(widen(html));
    }

    std::optional<std::vector<unsigned char>> local_document(const std::wstring& uri) const {
        if (!app_) return std::nullopt;
        const std::string text = os::utf16_to_utf8(std::u16string(uri.begin(), uri.end()));
        const auto url = net::parse_absolute_url(text);
        if (!url || trusted_origin(*url) != net::origin_of(local_origin())) return std::nullopt;
        return app_->manifest().assets.get(url->path.empty() ? "/" : url->path);
    }

    void show_failure(WindowEntry& entry, const WebViewFailure& failure) {
        if (released_ || !entry.hwnd) return;
        entry.failure.show(entry.hwnd, instance_, failure_message(failure), entry.dpi);
        layout(entry);
        if (GetFocus() == entry.hwnd) entry.failure.focus();
    }

    // Try Again: the runtime is searched for again and, when it is there now, the window shows
    // the application without a restart.
    void retry_web_view(WindowEntry& entry) {
        if (released_ || !entry.hwnd || !entry.failure.shown()) return;
        entry.failure.hide();
        if (entry.links) entry.links->close_popups();
        if (entry.web_view) entry.web_view->close();
        entry.web_view.reset();
        entry.failed_attempts = 0;
        start_web_view(entry);
    }

    // The bar along the top, the page (or the failure panel) under it.
    static void layout(WindowEntry& entry) {
        RECT client{};
        GetClientRect(entry.hwnd, &client);
        RECT page = client;
        page.top = std::min(page.bottom, page.top + entry.notice.layout(client));
        if (entry.web_view) entry.web_view->set_bounds(page);
        entry.failure.layout(page);
    }

    void release() {
        if (released_) return;
        released_ = true;
        releasing_ = true;
        for (auto& entry : windows_) {
            if (entry->links) entry->links->close_popups();
            if (entry->web_view) entry->web_view->close();
            entry->web_view.reset();
            if (entry->hwnd) DestroyWindow(entry->hwnd);
        }
        windows_.clear();
        app_.reset();
        releasing_ = false;
    }

    void window_destroyed(WindowEntry* entry) {
        if (releasing_) return;
        if (entry->links) entry->links->close_popups();
        if (entry->web_view) entry->web_view->close();
        entry->hwnd = nullptr;
        std::erase_if(windows_, [&](const auto& e) { return e.get() == entry; });
        if (windows_.empty()) PostQuitMessage(0);
    }

    LRESULT handle(WindowEntry& entry, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        switch (message) {
            case WM_GETMINMAXINFO: {
                const auto& spec = entry.spec;
                if (!spec.min_width && !spec.min_height) break;
                const UINT dpi = dpi_for_window(hwnd);
                const PixelSize min = scale_to_dpi(spec.min_width.value_or(0), spec.min_height.value_or(0), dpi);
                const RECT frame =
                    frame_for_client(min.width, min.height, static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)),
                                     static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)), dpi);
                auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
                if (spec.min_width) info->ptMinTrackSize.x = frame.right - frame.left;
                if (spec.min_height) info->ptMinTrackSize.y = frame.bottom - frame.top;
                return 0;
            }
            case WM_DPICHANGED: {
                // The suggested rectangle keeps the window's logical size at the new scale.
                entry.dpi = HIWORD(wparam);
                const auto* suggested = reinterpret_cast<const RECT*>(lparam);
                SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                             suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
                entry.failure.set_dpi(entry.dpi);
                entry.notice.set_dpi(entry.dpi);
                layout(entry);
                return 0;
            }
            case WM_SIZE:
                if (entry.web_view) entry.web_view->set_visible(wparam != SIZE_MINIMIZED);
                if (wparam != SIZE_MINIMIZED) layout(entry);
                return 0;
            case WM_MOVE:
                if (entry.web_view) entry.web_view->parent_moved();
                return 0;
            case WM_SETFOCUS:
                // Keys go to the page, not to this window, after start-up and after Alt+Tab; or
                // to Try Again when there is no page.
                if (entry.web_view && entry.web_view->focus()) return 0;
                if (entry.failure.focus()) return 0;
                break;
            case WM_ACTIVATE:
                // Activated, not minimised: the focus goes straight into the web view, where the
                // system would give it to this window.
                if (LOWORD(wparam) != WA_INACTIVE && !HIWORD(wparam) && entry.web_view && entry.web_view->focus())
                    return 0;
                break;
            case WM_COMMAND:
                if (HIWORD(wparam) != BN_CLICKED) break;
                if (LOWORD(wparam) == FailurePanel::kDownloadCommand) {
                    open_later(kRuntimeDownloadUrl, hwnd);
                    return 0;
                }
                if (LOWORD(wparam) == NoticeBar::kCloseCommand) {
                    entry.notice.hide();
                    layout(entry);
                    return 0;
                }
                if (LOWORD(wparam) == FailurePanel::kTryAgainCommand) {
                    PostMessageW(hwnd, kRetryMessage, 0, 0);
                    return 0;
                }
                break;
            case kRetryMessage:
                retry_web_view(entry);
                return 0;
            case WM_CTLCOLORSTATIC:
                SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
                return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
            case WM_CLOSE:
                DestroyWindow(hwnd);
                return 0;
            case WM_DESTROY:
                window_destroyed(&entry);
                return 0;
            default:
                break;
        }
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }

    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
            auto* entry = static_cast<WindowEntry*>(create->lpCreateParams);
            entry->hwnd = hwnd;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(entry));
        }
        auto* entry = reinterpret_cast<WindowEntry*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (!entry || entry->hwnd != hwnd) return DefWindowProcW(hwnd, message, wparam, lparam);
        if (message == WM_NCDESTROY) {
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            return DefWindowProcW(hwnd, message, wparam, lparam);
        }
        return entry->backend->handle(*entry, hwnd, message, wparam, lparam);
    }

    static LRESULT CALLBACK control_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && message == kExitMessage) {
            PostQuitMessage(static_cast<int>(static_cast<unsigned>(wparam)));
            return 0;
        }
        if (self && message == kCleanupMessage) {
            self->release();
            return 1;
        }
        if (message == kOpenMessage) {
            const std::unique_ptr<HandOff> held(reinterpret_cast<HandOff*>(lparam));
            if (self && !self->released_) self->hand_off(*held);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }

    ShellOptions options_;
    std::string key_;
    LinkRule rule_;
    SystemOpener opener_;
    DWORD main_thread_ = 0;
    HINSTANCE instance_ = nullptr;
    HWND control_ = nullptr;
    IconHandle class_icon_;
    IconHandle class_small_icon_;
    std::optional<AppHandle> app_;
    std::optional<ZoomLevelStore> zoom_levels_;  // made with the first web view
    std::vector<std::unique_ptr<WindowEntry>> windows_;
    std::atomic<bool> loop_running_{false};
    bool com_started_ = false;
    bool released_ = false;
    bool releasing_ = false;
};

}  // namespace vantil::shell::win32

namespace vantil::shell {

void prepare_platform() {
    // Before the manifest is built: the default icon's size comes from the system metrics,
    // which a process that is not DPI aware gets at 96 DPI.
    win32::request_dpi_awareness();
    // This thread's connection to the window system, made before the manifest's thread starts:
    // under Wine a thread's first connection costs 4 to 5 ms more once another thread has run,
    // and the window came up that much later. Reading the cursor position is the cheapest call
    // that makes it; elsewhere it only reads the position.
    POINT cursor{};
    (void)GetCursorPos(&cursor);
}

std::unique_ptr<Backend> make_backend(const ShellOptions& options, std::string bridge_key) {
    return std::make_unique<win32::Win32Backend>(options, std::move(bridge_key));
}

}  // namespace vantil::shell
