/*
 * Builds a message and two buttons as child windows and places them by arithmetic on the parent's
 * client rectangle. A non-null message_ stands for the whole set, so set_dpi and layout do nothing
 * without it. After a DPI change set_dpi comes first and layout second, because set_dpi replaces
 * the font and the stored DPI but moves nothing.
 */
#include "shell/win32/failure_panel.hpp"

#include <algorithm>

#include "shell/win32/dpi.hpp"
#include "shell/window_sizing.hpp"

namespace vantil::shell::win32 {

namespace {

// Created with no size; layout gives it one. For a child window the menu argument carries the
// control's identifier, which the parent receives in WM_COMMAND.
HWND make_button(HWND parent, HINSTANCE instance, const wchar_t* text, int command) {
    return CreateWindowExW(0, L"BUTTON", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(command)), instance, nullptr);
}

}  // namespace

// The controls go with their parent window; the font is ours.
FailurePanel::~FailurePanel() {
    if (font_) DeleteObject(font_);
}

void FailurePanel::show(HWND parent, HINSTANCE instance, const std::wstring& text, UINT dpi) {
    if (!message_) {
        message_ = CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0,
                                   0, parent, nullptr, instance, nullptr);
        download_ = make_button(parent, instance, L"Download the WebView2 Runtime", kDownloadCommand);
        try_again_ = make_button(parent, instance, L"Try Again", kTryAgainCommand);
        // Has to follow the creation of all three controls, since it sends the font to each of
        // them.
        set_dpi(dpi);
    } else {
        SetWindowTextW(message_, text.c_str());
    }
    RECT client{};
    GetClientRect(parent, &client);
    layout(client);
}

void FailurePanel::hide() {
    // Goes through pointers so that the members themselves are cleared. The controls are destroyed
    // before the font they draw with.
    for (HWND* control : {&message_, &download_, &try_again_}) {
        if (*control) DestroyWindow(*control);
        *control = nullptr;
    }
    if (font_) DeleteObject(font_);
    font_ = nullptr;
}

void FailurePanel::set_dpi(UINT dpi) {
    dpi_ = dpi;
    if (!message_) return;
    LOGFONTW font = message_font(dpi);
    // A little larger than the message font: this is the window's only content.
    font.lfHeight = font.lfHeight * 5 / 4;
    // A negative height asks for a character height, and the scaling keeps the sign: -12 becomes
    // -15.
    HFONT created = CreateFontIndirectW(&font);
    for (HWND control : {message_, download_, try_again_})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(created), TRUE);
    // The old font is deleted only now that the controls have been given the new one.
    if (font_) DeleteObject(font_);
    font_ = created;
}

void FailurePanel::layout(const RECT& client) {
    if (!message_) return;
    const int margin = scale_to_dpi(32, dpi_);
    const int gap = scale_to_dpi(12, dpi_);
    const int button_height = scale_to_dpi(36, dpi_);
    const int download_width = scale_to_dpi(280, dpi_);
    const int try_width = scale_to_dpi(140, dpi_);
    // A client rectangle starts at 0, so right is its width. The clamp keeps a window narrower
    // than both margins from giving a negative size.
    const int width = std::max(0, int(client.right) - 2 * margin);
    // The buttons under the text, which takes what is left.
    const int text_height = std::max(0, int(client.bottom) - 2 * margin - gap - button_height);
    MoveWindow(message_, margin, margin, width, text_height, TRUE);
    // With unscaled sizes and a client height of 600 the text gets 600 - 64 - 12 - 36 = 488, the
    // buttons start at 532 and end at 568, one margin above the bottom.
    const int buttons_top = margin + text_height + gap;
    MoveWindow(download_, margin, buttons_top, download_width, button_height, TRUE);
    MoveWindow(try_again_, margin + download_width + gap, buttons_top, try_width, button_height, TRUE);
}

}  // namespace vantil::shell::win32
