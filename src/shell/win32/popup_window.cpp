/*
 * Runs a top-level window that hosts one web view. open creates the window and stores the object's
 * pointer in its user data, through which window_proc routes messages to handle; show then
 * supplies the web view, to which size, move and focus changes are passed on. The window ends in
 * one of two ways: WM_DESTROY detaches the object and runs the destroyed callback, while close
 * detaches first, so the callback stays silent. close must run on the thread that created the
 * window, as DestroyWindow demands.
 */
#include "shell/win32/popup_window.hpp"

#include <utility>

#include "shell/win32/dpi.hpp"
#include "shell/window_sizing.hpp"

namespace vantil::shell::win32 {

namespace {

constexpr wchar_t kPopupClass[] = L"VantilStudioPopup";
constexpr UINT kCloseMessage = WM_APP + 1;
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;

bool register_class(HINSTANCE instance, WNDPROC procedure) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = kPopupClass;
    // Every open registers the class again; once it exists, that particular failure counts as
    // success.
    return RegisterClassExW(&window_class) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

std::unique_ptr<PopupWindow> PopupWindow::open(HINSTANCE instance, HWND owner, const std::wstring& title,
                                               const NewWindowRequest& request, UINT dpi,
                                               std::function<void(PopupWindow&)> destroyed) {
    if (!register_class(instance, &PopupWindow::window_proc)) return nullptr;
    std::unique_ptr<PopupWindow> popup(new PopupWindow(std::move(destroyed)));
    const int width = request.size ? request.size->cx : kDefaultWidth;
    const int height = request.size ? request.size->cy : kDefaultHeight;
    const PixelSize inner = scale_to_dpi(width, height, dpi);
    const RECT frame = frame_for_client(inner.width, inner.height, kStyle, 0, dpi);
    const int x = request.position ? scale_to_dpi(request.position->x, dpi) : CW_USEDEFAULT;
    const int y = request.position ? scale_to_dpi(request.position->y, dpi) : CW_USEDEFAULT;
    HWND hwnd = CreateWindowExW(0, kPopupClass, title.c_str(), kStyle, x, y, frame.right - frame.left,
                                frame.bottom - frame.top, owner, nullptr, instance, nullptr);
    if (!hwnd) return nullptr;
    popup->hwnd_ = hwnd;
    // Until this line the user data is null, so messages sent during creation get default
    // handling. From ShowWindow on they reach handle, which must cope with a null web_view_.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(popup.get()));
    ShowWindow(hwnd, SW_SHOWNORMAL);
    return popup;
}

PopupWindow::~PopupWindow() {
    close();
}

void PopupWindow::show(std::unique_ptr<WebViewHost> web_view) {
    web_view_ = std::move(web_view);
    // The size messages of ShowWindow may have come before there was a web view, so it is fitted
    // here.
    layout();
}

void PopupWindow::close_later() const {
    // The posted message ends in WM_DESTROY and so, unlike close(), runs the callback.
    if (hwnd_) PostMessageW(hwnd_, kCloseMessage, 0, 0);
}

void PopupWindow::close() {
    // web_view_ is not reset, so after WM_DESTROY the destructor calls its close a second time.
    if (web_view_) web_view_->close();
    // Its last message finds no object behind the window and tells nobody.
    if (HWND hwnd = std::exchange(hwnd_, nullptr)) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        DestroyWindow(hwnd);
    }
}

void PopupWindow::layout() {
    if (!hwnd_ || !web_view_) return;
    RECT client{};
    GetClientRect(hwnd_, &client);
    web_view_->set_bounds(client);
}

LRESULT CALLBACK PopupWindow::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* popup = reinterpret_cast<PopupWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!popup || popup->hwnd_ != hwnd) return DefWindowProcW(hwnd, message, wparam, lparam);
    return popup->handle(message, wparam, lparam);
}

LRESULT PopupWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_SIZE:
            if (web_view_) web_view_->set_visible(wparam != SIZE_MINIMIZED);
            // A minimized window has an empty client area, so the web view keeps its earlier
            // bounds.
            if (wparam != SIZE_MINIMIZED) layout();
            return 0;
        case WM_MOVE:
            if (web_view_) web_view_->parent_moved();
            return 0;
        case WM_SETFOCUS:
            if (web_view_ && web_view_->focus()) return 0;
            break;
        case WM_ACTIVATE:
            // A nonzero high word means the window is minimized; the focus is then not passed on.
            if (LOWORD(wparam) != WA_INACTIVE && !HIWORD(wparam) && web_view_ && web_view_->focus()) return 0;
            break;
        case kCloseMessage:
        case WM_CLOSE:
            // DestroyWindow runs the WM_DESTROY case before it returns, and the callback there may
            // delete this object, so no member may be touched afterwards.
            DestroyWindow(hwnd_);
            return 0;
        case WM_DESTROY: {
            // Destroyed by the system (with its owner) or by us: the web view goes first, and the
            // window's owner hears last, as it may drop this object.
            if (web_view_) web_view_->close();
            SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
            hwnd_ = nullptr;
            // Moved into a local, the function outlives this object if the callback deletes it.
            if (const auto destroyed = std::exchange(destroyed_, {})) destroyed(*this);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(hwnd_, message, wparam, lparam);
}

}  // namespace vantil::shell::win32
