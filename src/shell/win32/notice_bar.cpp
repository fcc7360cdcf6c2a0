/*
 * Shows one line of text and a Close button as child controls of a parent window. show creates
 * them with no size, so layout must run afterwards to place them; while they exist, show only
 * changes the text. The bar owns its font, which set_dpi replaces, and hide destroys controls and
 * font so that a later show starts afresh.
 */
#include "shell/win32/notice_bar.hpp"

#include <algorithm>

#include "shell/win32/dpi.hpp"
#include "shell/window_sizing.hpp"

namespace vantil::shell::win32 {

namespace {

constexpr int kHeight = 36;  // logical pixels: one line of the message font and its margins
constexpr int kMargin = 8;
constexpr int kCloseWidth = 72;

}  // namespace

NoticeBar::~NoticeBar() {
    if (font_) DeleteObject(font_);
}

void NoticeBar::show(HWND parent, HINSTANCE instance, const std::wstring& text, UINT dpi) {
    if (!text_) {
        // One line, vertically centred, cut with an ellipsis when the window is narrow.
        text_ = CreateWindowExW(0, L"STATIC", text.c_str(),
                                WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE | SS_ENDELLIPSIS, 0, 0,
                                0, 0, parent, nullptr, instance, nullptr);
        close_ =
            CreateWindowExW(0, L"BUTTON", L"Close", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0,
                            parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCloseCommand)), instance, nullptr);
        set_dpi(dpi);
    } else {
        SetWindowTextW(text_, text.c_str());
    }
}

void NoticeBar::hide() {
    for (HWND* control : {&text_, &close_}) {
        // The controls go before the font they draw with.
        if (*control) DestroyWindow(*control);
        *control = nullptr;
    }
    if (font_) DeleteObject(font_);
    font_ = nullptr;
}

void NoticeBar::set_dpi(UINT dpi) {
    dpi_ = dpi;
    if (!text_) return;
    LOGFONTW font = message_font(dpi);
    HFONT created = CreateFontIndirectW(&font);
    for (HWND control : {text_, close_}) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(created), TRUE);
    // The old font is deleted only after both controls have been given the new one.
    if (font_) DeleteObject(font_);
    font_ = created;
}

int NoticeBar::layout(const RECT& client) {
    if (!text_) return 0;
    const int height = std::min(scale_to_dpi(kHeight, dpi_), int(client.bottom - client.top));
    const int margin = scale_to_dpi(kMargin, dpi_);
    const int close_width = scale_to_dpi(kCloseWidth, dpi_);
    const int width = int(client.right - client.left);
    const int button_height = std::max(0, height - margin);
    // With a scaled height of 36, margin of 8 and close width of 72 in a client 400 wide from 0,
    // the button is 28 high at x 320, 4 below the top, and the text spans 8 to 312. In a narrow
    // window the text width stops at 0.
    MoveWindow(close_, std::max(0, width - margin - close_width), client.top + (height - button_height) / 2,
               close_width, button_height, TRUE);
    MoveWindow(text_, client.left + margin, client.top, std::max(0, width - 3 * margin - close_width), height, TRUE);
    return height;
}

}  // namespace vantil::shell::win32
