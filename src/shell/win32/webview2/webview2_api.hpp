/*
 * Gives the shell typed calls into the WebView2 runtime, whose functions are reached by vtable
 * position alone. One of the two exported function types declared last starts an environment; its
 * completed handler receives the environment, which creates a controller through a second handler,
 * and the controller hands out the ICoreWebView2 for the page. From there `add_` functions
 * register handler interfaces, which ComHandler implements, and a handler answers the runtime
 * through the `put_` functions of its event arguments. Interfaces of newer runtimes extend
 * ICoreWebView2 and are asked for by their kIid. The static assertions stop the build when a
 * declaration leaves its slot.
 */
#pragma once
// Our own declarations of the WebView2 interfaces the shell uses. No SDK header exists for
// this build, so the layout is written down here: single-inheritance structs of pure virtual
// stdcall functions returning HRESULT, which g++ lays out as COM vtables. Each function names
// its vtable slot, and the compiler checks that it sits in that slot; slots the shell never
// calls are placeholders that keep the later ones in place.

#include <windows.h>

#include <eventtoken.h>
#include <objidl.h>
#include <unknwn.h>

#include <type_traits>

namespace vantil::webview2 {

// VANTIL_WV2_BEGIN(Name, Base, first slot, IID parts): opens an interface declaration.
// VANTIL_WV2_SLOT(n): the next function, which must be slot n.
// VANTIL_WV2_UNUSED(n): a placeholder for slot n.
// VANTIL_WV2_END(): closes it and records its last slot.
#define VANTIL_WV2_BEGIN(Name, Base, first, d1, d2, d3, ...)      \
    struct Name : Base {                                          \
        static constexpr GUID kIid = {d1, d2, d3, {__VA_ARGS__}}; \
        static constexpr int kFirstSlot = (first);                \
        static constexpr int kCounterBase = __COUNTER__;

// Each use draws the next __COUNTER__ value. If kCounterBase is 40, the first function draws 41
// and must be slot 3 + (41 - 40 - 1) = 3, the second draws 42 and must be 4. Nothing else may use
// __COUNTER__ between BEGIN and END, and a virtual function written without this macro would take
// a vtable slot uncounted. Only the position is checked: a wrong name or parameter list still
// compiles. The macro stops after the calling convention, so the name, parameters and `= 0` follow
// it.
#define VANTIL_WV2_SLOT(n)                                                                                  \
    static_assert((n) == kFirstSlot + (__COUNTER__ - kCounterBase - 1), "declared out of its vtable slot"); \
    virtual HRESULT STDMETHODCALLTYPE

// The slot number in the name keeps placeholders apart. If a derived interface reused a number of
// its base, its function would override the base's one and add no slot, moving all later functions
// up by one.
#define VANTIL_WV2_UNUSED(n) VANTIL_WV2_SLOT(n) unused_slot_##n() = 0;

// Ten placeholders, slots t0 to t9 (VANTIL_WV2_UNUSED_TEN(7): 70 to 79).
#define VANTIL_WV2_UNUSED_TEN(t)                                                                    \
    VANTIL_WV2_UNUSED(t##0)                                                                         \
    VANTIL_WV2_UNUSED(t##1)                                                                         \
    VANTIL_WV2_UNUSED(t##2) VANTIL_WV2_UNUSED(t##3) VANTIL_WV2_UNUSED(t##4) VANTIL_WV2_UNUSED(t##5) \
        VANTIL_WV2_UNUSED(t##6) VANTIL_WV2_UNUSED(t##7) VANTIL_WV2_UNUSED(t##8) VANTIL_WV2_UNUSED(t##9)

// Draws one more counter value to count the functions. With kCounterBase 40 and three functions
// from slot 3, it draws 44, so the last slot is 3 + (44 - 40 - 1) - 1 = 5. Placeholders count too,
// so trailing ones raise the result.
#define VANTIL_WV2_END()                                                                \
    static constexpr int kLastSlot = kFirstSlot + (__COUNTER__ - kCounterBase - 1) - 1; \
    }                                                                                   \
    ;

// IUnknown ends at slot 2.
inline constexpr int kUnknownLastSlot = 2;

// These enums are unscoped because the functions below take plain int or unsigned, to which the
// enumerators convert by themselves. The getters write through an int*, so a caller reads into an
// int and compares it with these names.
enum WebResourceContext : int { kResourceContextAll = 0, kResourceContextDocument = 1, kResourceContextOther = 16 };
// The underlying type is unsigned because kRequestSourceAll sets all 32 bits, which an int cannot
// represent.
enum WebResourceRequestSourceKinds : unsigned { kRequestSourceDocument = 1, kRequestSourceAll = 0xFFFFFFFFu };
enum MoveFocusReason : int { kMoveFocusProgrammatic = 0 };
enum PermissionState : int { kPermissionDefault = 0, kPermissionAllow = 1, kPermissionDeny = 2 };
enum ProcessFailedKind : int { kBrowserProcessExited = 0, kRenderProcessExited = 1, kRenderProcessUnresponsive = 2 };

// Handlers take pointers to the objects and the objects take pointers to the handlers, so one side
// has to be named before it is defined. An incomplete type is enough for a pointer.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2WebResourceResponse;

// ---- handlers that we implement ----

VANTIL_WV2_BEGIN(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, IUnknown, 3, 0x4e8a3389, 0xc9d8, 0x4bd2,
                 0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d)
VANTIL_WV2_SLOT(3) Invoke(HRESULT result, ICoreWebView2Environment* environment) = 0;
// `environment` is borrowed for the length of the call, as COM input parameters are. A handler
// that keeps it needs its own reference, which ComPtr::retain takes; the ComPtr constructor alone
// would later release a reference it never had.
VANTIL_WV2_END()

VANTIL_WV2_BEGIN(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, IUnknown, 3, 0x6c4819f3, 0xc9b7, 0x4260,
                 0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c)
VANTIL_WV2_SLOT(3) Invoke(HRESULT result, ICoreWebView2Controller* controller) = 0;
VANTIL_WV2_END()

struct ICoreWebView2WebMessageReceivedEventArgs;
// The argument types are only named here, since the handlers merely pass pointers on. A handler's
// body that calls into them needs the full definitions further down.
struct ICoreWebView2WebResourceRequestedEventArgs;
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2NavigationCompletedEventArgs;
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2ProcessFailedEventArgs;
struct ICoreWebView2PermissionRequestedEventArgs;
struct ICoreWebView2LaunchingExternalUriSchemeEventArgs;

// This handler answers a single call and has no remove function, so it is made with make_handler
// and not with subscribe(). `id` belongs to the runtime and has to be copied if it is kept.
VANTIL_WV2_BEGIN(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, IUnknown, 3, 0xb99369f3, 0x9b11,
                 0x47b5, 0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17)
VANTIL_WV2_SLOT(3) Invoke(HRESULT result, LPCWSTR id) = 0;
VANTIL_WV2_END()

VANTIL_WV2_BEGIN(ICoreWebView2WebMessageReceivedEventHandler, IUnknown, 3, 0x57213f19, 0x00e6, 0x49fa, 0x8e, 0x07, 0x89,
                 0x8e, 0xa0, 0x1e, 0xcb, 0xd2)
VANTIL_WV2_SLOT(3) Invoke(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
// From here on most handlers get the sender and an argument object. subscribe() reads the
// parameter types off `Invoke` to build the matching ComHandler, so `Invoke` must not be
// overloaded.
VANTIL_WV2_END()

VANTIL_WV2_BEGIN(ICoreWebView2WebResourceRequestedEventHandler, IUnknown, 3, 0xab00b74c, 0x15f1, 0x4646, 0x80, 0xe8,
                 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71)
VANTIL_WV2_SLOT(3) Invoke(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
VANTIL_WV2_END()

VANTIL_WV2_BEGIN(ICoreWebView2NavigationStartingEventHandler, IUnknown, 3, 0x9adbe429, 0xf36d, 0x432b, 0x9d, 0xdc, 0xf8,
                 0x88, 0x1f, 0xbd, 0x76, 0xe3)
VANTIL_WV2_SLOT(3) Invoke(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) = 0;
VANTIL_WV2_END()

VANTIL_WV2_BEGIN(ICoreWebView2NavigationCompletedEventHandler, IUnknown, 3, 0xd33a35bf, 0x1c49, 0x4f98, 0x93, 0xab,
                 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c)
VANTIL_WV2_SLOT(3) Invoke(ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) = 0;
VANTIL_WV2_END()

VANTIL_WV2_BEGIN(ICoreWebView2NewWindowRequestedEventHandler, IUnknown, 3, 0xd4c185fe, 0xc81c, 0x4989, 0x97, 0xaf, 0x2d,
                 0x3f, 0xa7, 0xab, 0x56, 0x51)
VANTIL_WV2_SLOT(3) Invoke(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
VANTIL_WV2_END()

VANTIL_WV2_BEGIN(ICoreWebView2ZoomFactorChangedEventHandler, IUnknown, 3, 0xb52d71d6, 0xc4df, 0x4543, 0xa9, 0x0c, 0x64,
                 0xa3, 0xe6, 0x0f, 0x38, 0xcb)
// `args` is always null.
VANTIL_WV2_SLOT(3) Invoke(ICoreWebView2Controller* sender, IUnknown* args) = 0;
// The event carries no value, so the new factor is read from `sender` with get_ZoomFactor. The
// sender is the controller and not the ICoreWebView2, because the event is registered there.
VANTIL_WV2_END()

VANTIL_WV2_BEGIN(ICoreWebView2ProcessFailedEventHandler, IUnknown, 3, 0x79e0aea4, 0x990b, 0x42d9, 0xaa, 0x1d, 0x0f,
                 0xcc, 0x2e, 0x5b, 0xc7, 0xf1)
VANTIL_WV2_SLOT(3) Invoke(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) = 0;
VANTIL_WV2_END()

VANTIL_WV2_BEGIN(ICoreWebView2PermissionRequestedEventHandler, IUnknown, 3, 0x15e1c6a3, 0xc72a, 0x4df3, 0x91, 0xd7,
                 0xd0, 0x97, 0xfb, 0xec, 0x6b, 0xfd)
VANTIL_WV2_SLOT(3) Invoke(ICoreWebView2* sender, ICoreWebView2PermissionRequestedEventArgs* args) = 0;
VANTIL_WV2_END()

VANTIL_WV2_BEGIN(ICoreWebView2WindowCloseRequestedEventHandler, IUnknown, 3, 0x5c19e9e0, 0x092f, 0x486b, 0xaf, 0xfa,
                 0xca, 0x82, 0x31, 0x91, 0x30, 0x39)
// `args` is always null.
VANTIL_WV2_SLOT(3) Invoke(ICoreWebView2* sender, IUnknown* args) = 0;
VANTIL_WV2_END()

VANTIL_WV2_BEGIN(ICoreWebView2LaunchingExternalUriSchemeEventHandler, IUnknown, 3, 0x74f712e0, 0x8165, 0x43a9, 0xa1,
                 0x3f, 0x0c, 0xce, 0x59, 0x7e, 0x75, 0xdf)
VANTIL_WV2_SLOT(3) Invoke(ICoreWebView2* sender, ICoreWebView2LaunchingExternalUriSchemeEventArgs* args) = 0;
VANTIL_WV2_END()

// ---- objects of the runtime ----

VANTIL_WV2_BEGIN(ICoreWebView2Environment, IUnknown, 3, 0xb96d755e, 0x0319, 0x4e92, 0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46,
                 0xa1, 0xfc)
VANTIL_WV2_SLOT(3)
CreateCoreWebView2Controller(HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
// `response` returns a reference the caller owns, which ComPtr::put can receive. The same holds
// for the other interface pointers returned through a double pointer below.
VANTIL_WV2_SLOT(4)
CreateWebResourceResponse(IStream* content, int status_code, LPCWSTR reason_phrase, LPCWSTR headers,
                          ICoreWebView2WebResourceResponse** response) = 0;
// The string is allocated by the runtime and the caller frees it with CoTaskMemFree. This applies
// to every LPWSTR* output in these interfaces.
VANTIL_WV2_SLOT(5) get_BrowserVersionString(LPWSTR* version) = 0;
// An interface the runtime implements may end here after the last function the shell calls, as
// calls use only the slots listed. An interface that is to be derived from has to be declared to
// its true end, or the derived functions would start too early.
VANTIL_WV2_END()

VANTIL_WV2_BEGIN(ICoreWebView2Controller, IUnknown, 3, 0x4d00c0d1, 0x9434, 0x4eb6, 0x80, 0x78, 0x86, 0x97, 0xa5, 0x60,
                 0x33, 0x4f)
VANTIL_WV2_SLOT(3) get_IsVisible(BOOL* visible) = 0;
VANTIL_WV2_SLOT(4) put_IsVisible(BOOL visible) = 0;
VANTIL_WV2_SLOT(5) get_Bounds(RECT* bounds) = 0;
// The rectangle lies in the parent window's client area. The view does not follow its parent by
// itself, so the bounds have to be set again when the window is resized.
VANTIL_WV2_SLOT(6) put_Bounds(RECT bounds) = 0;
// The page's zoom, 1.0 for 100 %, apart from the display's scale.
VANTIL_WV2_SLOT(7) get_ZoomFactor(double* factor) = 0;
// Setting the factor can raise ZoomFactorChanged just as the user's own zooming does, so a handler
// that sets it must not answer its own change endlessly.
VANTIL_WV2_SLOT(8) put_ZoomFactor(double factor) = 0;
VANTIL_WV2_SLOT(9)
add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler* handler, EventRegistrationToken* token) = 0;
// The token is the one the matching `add_` function wrote. subscribe() takes such a pair as member
// pointers, deduces the handler type from the first parameter of `add_`, and stores the token for
// this call, so both need exactly these parameter types.
VANTIL_WV2_SLOT(10) remove_ZoomFactorChanged(EventRegistrationToken token) = 0;
VANTIL_WV2_UNUSED(11)
VANTIL_WV2_SLOT(12) MoveFocus(int reason) = 0;
// Ten placeholders, 13 to 22, put the next function at slot 23. They are written singly because
// VANTIL_WV2_UNUSED_TEN covers only runs that start at a multiple of ten.
VANTIL_WV2_UNUSED(13)
VANTIL_WV2_UNUSED(14)
VANTIL_WV2_UNUSED(15)
VANTIL_WV2_UNUSED(16)
VANTIL_WV2_UNUSED(17)
VANTIL_WV2_UNUSED(18)
VANTIL_WV2_UNUSED(19)
VANTIL_WV2_UNUSED(20)
VANTIL_WV2_UNUSED(21)
VANTIL_WV2_UNUSED(22)
VANTIL_WV2_SLOT(23) NotifyParentWindowPositionChanged() = 0;
// Shuts the view down at a moment the caller chooses, instead of whenever the last reference to
// the controller happens to go.
VANTIL_WV2_SLOT(24) Close() = 0;
// Creation delivers only a controller, so this is how the shell gets from the window side (bounds,
// focus, zoom) to the page side (navigation, messages, requests).
VANTIL_WV2_SLOT(25) get_CoreWebView2(ICoreWebView2** web_view) = 0;
VANTIL_WV2_END()

VANTIL_WV2_BEGIN(ICoreWebView2Settings, IUnknown, 3, 0xe562e4f0, 0xd7fa, 0x43ac, 0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49,
                 0x9f, 0x00)
VANTIL_WV2_SLOT(3) get_IsScriptEnabled(BOOL* enabled) = 0;
VANTIL_WV2_SLOT(4) put_IsScriptEnabled(BOOL enabled) = 0;
// A changed setting takes effect with the next navigation, so settings meant for the first page
// are made before Navigate.
VANTIL_WV2_SLOT(5) get_IsWebMessageEnabled(BOOL* enabled) = 0;
// The page script in kWebMessageTransport depends on this: with web messages off, neither its
// calls nor the native replies get through.
VANTIL_WV2_SLOT(6) put_IsWebMessageEnabled(BOOL enabled) = 0;
VANTIL_WV2_UNUSED(7)
VANTIL_WV2_UNUSED(8)
VANTIL_WV2_UNUSED(9)
VANTIL_WV2_UNUSED(10)
VANTIL_WV2_UNUSED(11)
VANTIL_WV2_UNUSED(12)
VANTIL_WV2_UNUSED(13)
VANTIL_WV2_UNUSED(14)
VANTIL_WV2_UNUSED(15)
VANTIL_WV2_UNUSED(16)
VANTIL_WV2_SLOT(17) get_IsZoomControlEnabled(BOOL* enabled) = 0;
// Governs the user's zooming by keys and wheel only; put_ZoomFactor works either way.
VANTIL_WV2_SLOT(18) put_IsZoomControlEnabled(BOOL enabled) = 0;
VANTIL_WV2_UNUSED(19)
VANTIL_WV2_UNUSED(20)
VANTIL_WV2_END()

VANTIL_WV2_BEGIN(ICoreWebView2, IUnknown, 3, 0x76eceacb, 0x0462, 0x4d94, 0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e)
VANTIL_WV2_SLOT(3) get_Settings(ICoreWebView2Settings** settings) = 0;
VANTIL_WV2_SLOT(4) get_Source(LPWSTR* uri) = 0;
// Success means only that the navigation was accepted. Its outcome comes later through
// NavigationCompleted, or a NavigationStarting handler cancels it first.
VANTIL_WV2_SLOT(5) Navigate(LPCWSTR uri) = 0;
VANTIL_WV2_SLOT(6) NavigateToString(LPCWSTR html) = 0;
VANTIL_WV2_SLOT(7)
add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token) = 0;
VANTIL_WV2_SLOT(8) remove_NavigationStarting(EventRegistrationToken token) = 0;
VANTIL_WV2_UNUSED(9)
VANTIL_WV2_UNUSED(10)
VANTIL_WV2_UNUSED(11)
VANTIL_WV2_UNUSED(12)
VANTIL_WV2_UNUSED(13)
VANTIL_WV2_UNUSED(14)
VANTIL_WV2_SLOT(15)
add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler, EventRegistrationToken* token) = 0;
VANTIL_WV2_SLOT(16) remove_NavigationCompleted(EventRegistrationToken token) = 0;
// Navigations of the page's frames (any depth), before their request; the handler is that of
// the main frame's NavigationStarting.
VANTIL_WV2_SLOT(17)
add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token) = 0;
VANTIL_WV2_SLOT(18) remove_FrameNavigationStarting(EventRegistrationToken token) = 0;
VANTIL_WV2_UNUSED(19)
VANTIL_WV2_UNUSED(20)
VANTIL_WV2_UNUSED(21)
VANTIL_WV2_UNUSED(22)
VANTIL_WV2_SLOT(23)
add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
VANTIL_WV2_SLOT(24) remove_PermissionRequested(EventRegistrationToken token) = 0;
VANTIL_WV2_SLOT(25)
add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler, EventRegistrationToken* token) = 0;
VANTIL_WV2_SLOT(26) remove_ProcessFailed(EventRegistrationToken token) = 0;
// Asynchronous: the script applies to documents created after `completed` has been called.
VANTIL_WV2_SLOT(27)
AddScriptToExecuteOnDocumentCreated(LPCWSTR script,
                                    ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* completed) = 0;
VANTIL_WV2_UNUSED(28)
VANTIL_WV2_UNUSED(29)
VANTIL_WV2_UNUSED(30)
VANTIL_WV2_SLOT(31) Reload() = 0;
// The page receives the parsed value as `event.data`. The listener in kWebMessageTransport looks
// for `vantilReply === true` on it, so replies have to be sent this way.
VANTIL_WV2_SLOT(32) PostWebMessageAsJson(LPCWSTR json) = 0;
// The page receives a plain string, which has no `vantilReply` property, so the listener in
// kWebMessageTransport passes over it.
VANTIL_WV2_SLOT(33) PostWebMessageAsString(LPCWSTR text) = 0;
VANTIL_WV2_SLOT(34)
add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token) = 0;
VANTIL_WV2_SLOT(35) remove_WebMessageReceived(EventRegistrationToken token) = 0;
VANTIL_WV2_UNUSED(36)
VANTIL_WV2_UNUSED(37)
VANTIL_WV2_UNUSED(38)
VANTIL_WV2_UNUSED(39)
VANTIL_WV2_UNUSED(40)
VANTIL_WV2_UNUSED(41)
VANTIL_WV2_UNUSED(42)
VANTIL_WV2_SLOT(43) Stop() = 0;
VANTIL_WV2_SLOT(44)
add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
VANTIL_WV2_SLOT(45) remove_NewWindowRequested(EventRegistrationToken token) = 0;
VANTIL_WV2_UNUSED(46)
VANTIL_WV2_UNUSED(47)
VANTIL_WV2_UNUSED(48)
VANTIL_WV2_UNUSED(49)
VANTIL_WV2_UNUSED(50)
VANTIL_WV2_UNUSED(51)
VANTIL_WV2_UNUSED(52)
VANTIL_WV2_UNUSED(53)
VANTIL_WV2_UNUSED(54)
VANTIL_WV2_SLOT(55)
add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
VANTIL_WV2_SLOT(56) remove_WebResourceRequested(EventRegistrationToken token) = 0;
// Registering a WebResourceRequested handler is not enough: the event is raised only for requests
// that match a filter added here. `resource_context` takes one of the kResourceContext values.
VANTIL_WV2_SLOT(57) AddWebResourceRequestedFilter(LPCWSTR uri_glob, int resource_context) = 0;
// Takes the same address pattern and context that were given when the filter was added.
VANTIL_WV2_SLOT(58) RemoveWebResourceRequestedFilter(LPCWSTR uri_glob, int resource_context) = 0;
// window.close() in a window the page opened.
VANTIL_WV2_SLOT(59)
add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
VANTIL_WV2_SLOT(60) remove_WindowCloseRequested(EventRegistrationToken token) = 0;
// The 58 functions from slot 3 end at 60, and ICoreWebView2_18 continues at 61. A slot lost here
// would shift everything in the interfaces derived from this one.
VANTIL_WV2_END()

// The event before the runtime hands an address of a scheme registered with the system (mail,
// custom protocols) to its program, after the navigation's starting event. Slots 61 to 116
// belong to ICoreWebView2_2 to ICoreWebView2_17, which the shell does not call; reached by
// QueryInterface, absent from older runtimes.
VANTIL_WV2_BEGIN(ICoreWebView2_18, ICoreWebView2, 61, 0x7a626017, 0x28be, 0x49b2, 0xb8, 0x65, 0x3b, 0xa2, 0xb3, 0x52,
                 0x2d, 0x90)
VANTIL_WV2_UNUSED(61)
VANTIL_WV2_UNUSED(62)
VANTIL_WV2_UNUSED(63)
VANTIL_WV2_UNUSED(64)
VANTIL_WV2_UNUSED(65)
VANTIL_WV2_UNUSED(66)
VANTIL_WV2_UNUSED(67)
VANTIL_WV2_UNUSED(68)
VANTIL_WV2_UNUSED(69)
VANTIL_WV2_UNUSED_TEN(7)
VANTIL_WV2_UNUSED_TEN(8)
VANTIL_WV2_UNUSED_TEN(9)
VANTIL_WV2_UNUSED_TEN(10)
VANTIL_WV2_UNUSED(110)
VANTIL_WV2_UNUSED(111)
VANTIL_WV2_UNUSED(112)
VANTIL_WV2_UNUSED(113)
VANTIL_WV2_UNUSED(114)
VANTIL_WV2_UNUSED(115)
VANTIL_WV2_UNUSED(116)
VANTIL_WV2_SLOT(117)
add_LaunchingExternalUriScheme(ICoreWebView2LaunchingExternalUriSchemeEventHandler* handler,
                               EventRegistrationToken* token) = 0;
// The placeholders before this pair are nine single ones (61 to 69), four tens (70 to 109) and
// seven more (110 to 116): 56 in all, and 61 + 56 = 117.
VANTIL_WV2_SLOT(118) remove_LaunchingExternalUriScheme(EventRegistrationToken token) = 0;
// A pointer to this type must come from QueryInterface with kIid. Casting an ICoreWebView2*
// instead would, on an older runtime, call past the end of its vtable.
VANTIL_WV2_END()

// The newer resource filter, which also covers iframes of other origins. Slots 119 to 122
// belong to ICoreWebView2_19 to ICoreWebView2_21, which the shell does not call.
VANTIL_WV2_BEGIN(ICoreWebView2_22, ICoreWebView2_18, 119, 0xdb75dfc7, 0xa857, 0x4632, 0xa3, 0x98, 0x69, 0x69, 0xdd,
                 0xe2, 0x6c, 0x0a)
VANTIL_WV2_UNUSED(119)
VANTIL_WV2_UNUSED(120)
VANTIL_WV2_UNUSED(121)
VANTIL_WV2_UNUSED(122)
VANTIL_WV2_SLOT(123)
AddWebResourceRequestedFilterWithRequestSourceKinds(LPCWSTR uri_glob, int resource_context,
                                                    unsigned request_source_kinds) = 0;
// Has to be given the same three values as the call that added the filter; `request_source_kinds`
// is a set of bits from WebResourceRequestSourceKinds.
VANTIL_WV2_SLOT(124)
RemoveWebResourceRequestedFilterWithRequestSourceKinds(LPCWSTR uri_glob, int resource_context,
                                                       unsigned request_source_kinds) = 0;
VANTIL_WV2_END()

VANTIL_WV2_BEGIN(ICoreWebView2HttpRequestHeaders, IUnknown, 3, 0xe86cac0e, 0x5523, 0x465c, 0xb5, 0x36, 0x8f, 0xb9, 0xfc,
                 0x8c, 0x8c, 0x60)
VANTIL_WV2_SLOT(3) GetHeader(LPCWSTR name, LPWSTR* value) = 0;
VANTIL_WV2_END()

VANTIL_WV2_BEGIN(ICoreWebView2WebResourceRequest, IUnknown, 3, 0x97055cd4, 0x512c, 0x4264, 0x8b, 0x5f, 0xe3, 0xf4, 0x46,
                 0xce, 0xa6, 0xa5)
VANTIL_WV2_SLOT(3) get_Uri(LPWSTR* uri) = 0;
VANTIL_WV2_UNUSED(4)
VANTIL_WV2_SLOT(5) get_Method(LPWSTR* method) = 0;
VANTIL_WV2_UNUSED(6)
VANTIL_WV2_UNUSED(7)
VANTIL_WV2_UNUSED(8)
VANTIL_WV2_SLOT(9) get_Headers(ICoreWebView2HttpRequestHeaders** headers) = 0;
VANTIL_WV2_END()

VANTIL_WV2_BEGIN(ICoreWebView2WebResourceResponse, IUnknown, 3, 0xaafcc94f, 0xfa27, 0x48fd, 0x97, 0xdf, 0x83, 0x0e,
                 0xf7, 0x5a, 0xae, 0xc9)
VANTIL_WV2_UNUSED(3)
VANTIL_WV2_UNUSED(4)
VANTIL_WV2_UNUSED(5)
VANTIL_WV2_SLOT(6) get_StatusCode(int* status) = 0;
VANTIL_WV2_UNUSED(7)
VANTIL_WV2_UNUSED(8)
VANTIL_WV2_UNUSED(9)
VANTIL_WV2_END()

VANTIL_WV2_BEGIN(ICoreWebView2Deferral, IUnknown, 3, 0xc10e7f7b, 0xb585, 0x46f0, 0xa6, 0x23, 0x8b, 0xef, 0xbf, 0x3e,
                 0x4e, 0xe0)
VANTIL_WV2_SLOT(3) Complete() = 0;
// Ends the wait that GetDeferral began. The event stays pending until this is called, so every
// path of the deferred work, failures included, has to reach it.
VANTIL_WV2_END()

VANTIL_WV2_BEGIN(ICoreWebView2WebResourceRequestedEventArgs, IUnknown, 3, 0x453e667f, 0x12c7, 0x49d4, 0xbe, 0x6d, 0xdd,
                 0xbe, 0x79, 0x56, 0xf5, 0x7a)
VANTIL_WV2_SLOT(3) get_Request(ICoreWebView2WebResourceRequest** request) = 0;
VANTIL_WV2_SLOT(4) get_Response(ICoreWebView2WebResourceResponse** response) = 0;
VANTIL_WV2_SLOT(5) put_Response(ICoreWebView2WebResourceResponse* response) = 0;
// Needed when the response is not ready by the time `Invoke` returns: without a deferral the
// runtime goes on with whatever response is set at that point.
VANTIL_WV2_SLOT(6) GetDeferral(ICoreWebView2Deferral** deferral) = 0;
VANTIL_WV2_SLOT(7) get_ResourceContext(int* context) = 0;
VANTIL_WV2_END()

VANTIL_WV2_BEGIN(ICoreWebView2WebMessageReceivedEventArgs, IUnknown, 3, 0x0f99a40c, 0xe962, 0x4207, 0x9e, 0x92, 0xe3,
                 0xd5, 0x42, 0xef, 0xf8, 0x49)
VANTIL_WV2_SLOT(3) get_Source(LPWSTR* uri) = 0;
// The page script posts an object, so its calls are read with this function. The page's own
// messages arrive here as well, and `vantilCall` in the JSON tells the two apart.
VANTIL_WV2_SLOT(4) get_WebMessageAsJson(LPWSTR* json) = 0;
// Fails when the page posted anything but a string, which includes the objects sent by
// kWebMessageTransport.
VANTIL_WV2_SLOT(5) TryGetWebMessageAsString(LPWSTR* text) = 0;
VANTIL_WV2_END()

VANTIL_WV2_BEGIN(ICoreWebView2NavigationStartingEventArgs, IUnknown, 3, 0x5b495469, 0xe119, 0x438a, 0x9b, 0x18, 0x76,
                 0x04, 0xf2, 0x5f, 0x2e, 0x49)
VANTIL_WV2_SLOT(3) get_Uri(LPWSTR* uri) = 0;
VANTIL_WV2_SLOT(4) get_IsUserInitiated(BOOL* user_initiated) = 0;
VANTIL_WV2_SLOT(5) get_IsRedirected(BOOL* redirected) = 0;
VANTIL_WV2_SLOT(6) get_RequestHeaders(ICoreWebView2HttpRequestHeaders** headers) = 0;
VANTIL_WV2_SLOT(7) get_Cancel(BOOL* cancel) = 0;
VANTIL_WV2_SLOT(8) put_Cancel(BOOL cancel) = 0;
// NavigationCompleted reports the same id, which lets a handler match an ending to its start when
// one navigation replaces another.
VANTIL_WV2_SLOT(9) get_NavigationId(UINT64* id) = 0;
VANTIL_WV2_END()

VANTIL_WV2_BEGIN(ICoreWebView2NavigationCompletedEventArgs, IUnknown, 3, 0x30d68b7d, 0x20d9, 0x4752, 0xa9, 0xca, 0xec,
                 0x84, 0x48, 0xfb, 0xb5, 0xc1)
VANTIL_WV2_SLOT(3) get_IsSuccess(BOOL* success) = 0;
// Tells why a navigation failed, so it is of use only when get_IsSuccess gives FALSE.
VANTIL_WV2_SLOT(4) get_WebErrorStatus(int* status) = 0;
VANTIL_WV2_SLOT(5) get_NavigationId(UINT64* id) = 0;
VANTIL_WV2_END()

// The same arguments with the answer's HTTP status (0 when no answer came), from runtimes of
// 2022 on. Not among the facts checked against the IDL: a wrong IID only makes QueryInterface
// fail, and the navigation is then judged without its status, as with an older runtime.
VANTIL_WV2_BEGIN(ICoreWebView2NavigationCompletedEventArgs2, ICoreWebView2NavigationCompletedEventArgs, 6, 0xfdf8b738,
                 0xee1e, 0x4db2, 0xa3, 0x29, 0x8d, 0x7d, 0x7b, 0x74, 0xd7, 0x92)
VANTIL_WV2_SLOT(6) get_HttpStatusCode(int* status) = 0;
// Slots 3 to 5 are inherited, which makes this the fourth function after IUnknown. The handler is
// passed the older type and gets this one by QueryInterface.
VANTIL_WV2_END()

// Here the setters come before the getters.
VANTIL_WV2_BEGIN(ICoreWebView2NewWindowRequestedEventArgs, IUnknown, 3, 0x34acb11c, 0xfc37, 0x4418, 0x91, 0x32, 0xf9,
                 0xc2, 0x1d, 0x1e, 0xaf, 0xb9)
VANTIL_WV2_SLOT(3) get_Uri(LPWSTR* uri) = 0;
// Setter and getter could be swapped without any assertion noticing, since only positions are
// counted; a call to one would then run the other.
VANTIL_WV2_SLOT(4) put_NewWindow(ICoreWebView2* new_window) = 0;
VANTIL_WV2_SLOT(5) get_NewWindow(ICoreWebView2** new_window) = 0;
// TRUE with no window supplied through put_NewWindow keeps the runtime from opening a popup window
// of its own.
VANTIL_WV2_SLOT(6) put_Handled(BOOL handled) = 0;
VANTIL_WV2_SLOT(7) get_Handled(BOOL* handled) = 0;
VANTIL_WV2_SLOT(8) get_IsUserInitiated(BOOL* user_initiated) = 0;
// A window for put_NewWindow needs a controller, and CreateCoreWebView2Controller delivers that
// only later through its handler. The deferral keeps the request open until then.
VANTIL_WV2_SLOT(9) GetDeferral(ICoreWebView2Deferral** deferral) = 0;
// Typed as IUnknown, so the caller has to ask for ICoreWebView2WindowFeatures by QueryInterface
// and can go on without features when that fails.
VANTIL_WV2_SLOT(10) get_WindowFeatures(IUnknown** features) = 0;
VANTIL_WV2_END()

// What window.open() asked for. Not among the facts checked against the IDL: a wrong IID only
// makes QueryInterface fail, and the request then counts as one without features.
VANTIL_WV2_BEGIN(ICoreWebView2WindowFeatures, IUnknown, 3, 0x5eaf559f, 0xb46e, 0x4397, 0x88, 0x60, 0xe4, 0x22, 0xf2,
                 0x87, 0xff, 0x1e)
VANTIL_WV2_SLOT(3) get_HasPosition(BOOL* value) = 0;
VANTIL_WV2_SLOT(4) get_HasSize(BOOL* value) = 0;
VANTIL_WV2_SLOT(5) get_Left(UINT32* value) = 0;
VANTIL_WV2_SLOT(6) get_Top(UINT32* value) = 0;
// Height comes before width. Both are UINT32*, so exchanging the two lines would compile and
// silently swap the sizes.
VANTIL_WV2_SLOT(7) get_Height(UINT32* value) = 0;
VANTIL_WV2_SLOT(8) get_Width(UINT32* value) = 0;
VANTIL_WV2_SLOT(9) get_ShouldDisplayMenuBar(BOOL* value) = 0;
VANTIL_WV2_SLOT(10) get_ShouldDisplayStatus(BOOL* value) = 0;
VANTIL_WV2_SLOT(11) get_ShouldDisplayToolbar(BOOL* value) = 0;
VANTIL_WV2_SLOT(12) get_ShouldDisplayScrollBars(BOOL* value) = 0;
VANTIL_WV2_END()
VANTIL_WV2_BEGIN(ICoreWebView2ProcessFailedEventArgs, IUnknown, 3, 0x8155a9a4, 0x1474, 0x4a86, 0x8c, 0xae, 0x15, 0x1b,
                 0x0f, 0xa6, 0xb8, 0xca)
VANTIL_WV2_SLOT(3) get_ProcessFailedKind(int* kind) = 0;
// `kind` can hold values beyond the three in ProcessFailedKind, so code that switches on it needs
// a branch for the rest.
VANTIL_WV2_END()
// get_Uri is the origin of the content that asks: a frame's own, not the main page's.
VANTIL_WV2_BEGIN(ICoreWebView2PermissionRequestedEventArgs, IUnknown, 3, 0x973ae2ef, 0xff18, 0x4894, 0x8f, 0xb2, 0x3c,
                 0x75, 0x8f, 0x04, 0x68, 0x10)
VANTIL_WV2_SLOT(3) get_Uri(LPWSTR* uri) = 0;
VANTIL_WV2_SLOT(4) get_PermissionKind(int* kind) = 0;
VANTIL_WV2_SLOT(5) get_IsUserInitiated(BOOL* user) = 0;
VANTIL_WV2_SLOT(6) get_State(int* state) = 0;
// Takes a PermissionState value: allow and deny settle the request, while kPermissionDefault
// leaves it to the runtime, which may ask the user.
VANTIL_WV2_SLOT(7) put_State(int state) = 0;
VANTIL_WV2_UNUSED(8)
VANTIL_WV2_END()

// get_InitiatingOrigin: the origin of the document that asked (a frame's own), empty for the
// host's own Navigate. Cancel TRUE: nothing is launched and the runtime asks nobody.
VANTIL_WV2_BEGIN(ICoreWebView2LaunchingExternalUriSchemeEventArgs, IUnknown, 3, 0x07d1a6c3, 0x7175, 0x4ba1, 0x93, 0x06,
                 0xe5, 0x93, 0xca, 0x07, 0xe4, 0x6c)
VANTIL_WV2_SLOT(3) get_Uri(LPWSTR* uri) = 0;
VANTIL_WV2_SLOT(4) get_InitiatingOrigin(LPWSTR* origin) = 0;
VANTIL_WV2_SLOT(5) get_IsUserInitiated(BOOL* user_initiated) = 0;
VANTIL_WV2_SLOT(6) get_Cancel(BOOL* cancel) = 0;
VANTIL_WV2_SLOT(7) put_Cancel(BOOL cancel) = 0;
VANTIL_WV2_SLOT(8) GetDeferral(ICoreWebView2Deferral** deferral) = 0;
VANTIL_WV2_END()

#undef VANTIL_WV2_BEGIN
#undef VANTIL_WV2_SLOT
#undef VANTIL_WV2_UNUSED
#undef VANTIL_WV2_UNUSED_TEN
#undef VANTIL_WV2_END

// The vtable layout holds only for plain interfaces: one vtable pointer, no data, no
// destructor slots.
template <class T>
constexpr bool plain_interface = std::is_polymorphic_v<T> && !std::has_virtual_destructor_v<T> &&
                                 sizeof(T) == sizeof(void*) && std::is_abstract_v<T>;

// These totals catch what the slot checks cannot: a function dropped or added at the end of an
// interface, where no later slot would disagree. Without the last function of ICoreWebView2, for
// instance, kLastSlot would be 59.
static_assert(ICoreWebView2::kLastSlot == 60);
static_assert(ICoreWebView2Controller::kLastSlot == 25);
// The first slot of a derived interface is typed by hand, and its own slot checks only count from
// there. Comparing it with the base's last slot proves that the two join without a gap or an
// overlap.
static_assert(ICoreWebView2_18::kFirstSlot == ICoreWebView2::kLastSlot + 1 && ICoreWebView2_18::kLastSlot == 118);
static_assert(ICoreWebView2_22::kFirstSlot == ICoreWebView2_18::kLastSlot + 1 && ICoreWebView2_22::kLastSlot == 124);
static_assert(ICoreWebView2LaunchingExternalUriSchemeEventArgs::kLastSlot == 8);
static_assert(ICoreWebView2Settings::kLastSlot == 20);
static_assert(ICoreWebView2Environment::kLastSlot == 5);
static_assert(ICoreWebView2WebResourceRequest::kLastSlot == 9);
static_assert(ICoreWebView2WebResourceResponse::kLastSlot == 9);
static_assert(ICoreWebView2WebResourceRequestedEventArgs::kLastSlot == 7);
static_assert(ICoreWebView2NavigationStartingEventArgs::kLastSlot == 9);
static_assert(ICoreWebView2NewWindowRequestedEventArgs::kLastSlot == 10);
static_assert(ICoreWebView2WindowFeatures::kLastSlot == 12);
// The base ends at slot 5, so the one added function must be 6, which makes it both the first and
// the last slot.
static_assert(ICoreWebView2NavigationCompletedEventArgs2::kFirstSlot ==
                  ICoreWebView2NavigationCompletedEventArgs::kLastSlot + 1 &&
              ICoreWebView2NavigationCompletedEventArgs2::kLastSlot == 6);
// A data member or a second base with virtual functions would make the struct larger than one
// pointer, and a virtual destructor would add vtable entries that the slot count does not see.
static_assert(plain_interface<ICoreWebView2> && plain_interface<ICoreWebView2Controller> &&
              plain_interface<ICoreWebView2Settings> && plain_interface<ICoreWebView2Environment> &&
              plain_interface<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>);
// These types cross the boundary by value or through pointers the runtime writes to, so their
// sizes must match its own. BOOL has four bytes: a one-byte bool passed by pointer in its place
// would be overrun.
static_assert(sizeof(BOOL) == 4 && sizeof(EventRegistrationToken) == 8 && sizeof(int) == 4 && sizeof(double) == 8);

// The exports through which an environment is made.
using CreateEnvironmentWithOptions =
    HRESULT(STDMETHODCALLTYPE*)(PCWSTR browser_folder, PCWSTR user_data_folder, IUnknown* options,
                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
using CreateEnvironmentInternal =
    HRESULT(STDMETHODCALLTYPE*)(bool always_true, int runtime_type, PCWSTR user_data_folder, IUnknown* options,
                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace vantil::webview2
