#pragma once
// What a test can ask of the fake WebView2 runtime (fake_runtime.cpp). The test finds these
// exports in the loaded client DLL (or the loader DLL, the same fake under the loader's name)
// with GetProcAddress.

#include <windows.h>

#include <cstddef>

enum FakeFailStage { kFakeFailEnvironment = 1, kFakeFailController = 2, kFakeFailRegistration = 3 };
// ICoreWebView2_22 comes with every interface before it, ICoreWebView2_18 among them.
enum FakeFeature { kFakeOfferWebView22 = 1, kFakeOfferWebView18 = 2 };
enum FakeText {
    kFakeTextNavigation = 1,
    kFakeTextScript = 2,
    kFakeTextFilter = 3,
    kFakeTextUserDataFolder = 4,
    kFakeTextPostedJson = 5,
    kFakeTextPage = 6,             // a document shown through NavigateToString
    kFakeTextPopupNavigation = 7,  // a navigation of a window the page opened
    kFakeTextLaunch = 8,           // an address the runtime handed to the system's program
};

struct FakeRuntimeStatus {
    int live_objects;        // fake objects not yet released by anyone
    int environments;        // environments handed out
    int controllers;         // controllers handed out
    int controllers_closed;  // controllers closed
    int web_view_alive;      // the current web view exists (its controller is not closed)
    int handlers;            // event handlers the web view holds
    int navigations;
    int scripts;       // scripts added to every document
    int filters;       // resource filters
    int zoom_control;  // -1 never set, else the value put
    int visible;       // -1 never set
    RECT bounds;
    int parent_moves;
    int reloads;
    int pending;                 // asynchronous results not yet delivered
    int loader_calls;            // environments asked for through the loader DLL's export
    int first_document_scripts;  // scripts ready when the first page's document was created (-1: none yet)
    int filter_source_kinds;     // of the last resource filter; -1 through the old call, -2 none
    int focus_moves;             // MoveFocus calls
    int focus_reason;            // of the last one (-1: none)
    int last_navigation_id;      // of the last navigation that started
    int pages;                   // documents of ours shown through NavigateToString
    double zoom_factor;          // the current controller's (1.0 at its start)
    int zoom_puts;               // put_ZoomFactor calls
    int zoom_handlers;           // zoom-changed handlers the current controller holds
    int popups;                  // web views of windows the page opened, while they live
    int popup_navigations;       // navigations of those web views that started
    int popup_bridges;           // of those web views, the ones with a script, a message or resource handler,
                                 // or web messages left on
    int runtime_popups;          // windows the runtime opened by itself: no handler set a new window or handled it
    int open_deferrals;          // new-window deferrals taken and not completed
    int external_launches;       // addresses the runtime handed to the system's program (no handler cancelled)
};

// Function types of the exports, for GetProcAddress.
using FakeRuntimeFail = void (*)(int stage, HRESULT code);
// Whether the web view offers a newer interface (FakeFeature); off by default.
using FakeRuntimeOffer = void (*)(int feature, int offered);
using FakeRuntimeStatusFn = void (*)(FakeRuntimeStatus* out);
// Copies a recorded text (index -1: the last one); returns its full length.
using FakeRuntimeText = std::size_t (*)(int which, int index, wchar_t* out, int capacity);
// Raises resource-requested for `uri`; returns the body length (-1: no response, -3: no filter matched).
using FakeRuntimeRequest = int (*)(const wchar_t* uri, int* status, char* body, int capacity);
// Raises web-message-received; returns 1 when the shell posted a reply (read it as kFakeTextPostedJson).
using FakeRuntimePostMessage = int (*)(const wchar_t* source, const wchar_t* json);
// A navigation of the page starts (navigation-starting); returns 1 when the shell cancelled it.
// One let through replaces the one in flight, whose completion (cancelled) comes later.
using FakeRuntimeNavigationStarting = int (*)(const wchar_t* uri, int user_initiated);
// Raises new-window-requested; returns 1 when the shell marked it handled by the time its
// handlers returned (a deferral may still set a new window: the popup's web view, which then
// opens the address later).
using FakeRuntimeNewWindow = int (*)(const wchar_t* uri, int user_initiated);
// The same for a window.open() that asked for a size.
using FakeRuntimeNewWindowSized = int (*)(const wchar_t* uri, int user_initiated, int width, int height);
// Raises navigation-completed for the page's navigation in flight (-3: none); `http_status` is
// the answer's (0 for none), or negative for the arguments of a runtime too old to tell it.
using FakeRuntimeNavigationCompleted = int (*)(int success, int web_error_status, int http_status);
// The same for the navigation with the given ID, in flight or not: a late completion.
using FakeRuntimeNavigationCompletedId = int (*)(int id, int success, int web_error_status, int http_status);
// Raises process-failed with the given kind (0 browser exited, 1 render exited, 2 unresponsive).
using FakeRuntimeProcessFailed = int (*)(int kind);
// Raises permission-requested for content at `uri`; returns the state the shell left (0: the
// runtime's own prompt asks, 2: denied).
using FakeRuntimePermissionRequested = int (*)(const wchar_t* uri, int kind);
// The user zooms the page (the runtime's own keys, wheel or pinch): zoom-changed comes later.
using FakeRuntimeUserZoom = int (*)(double factor);
// A frame whose document is at `frame_uri` navigates to `uri` (frame-navigation-starting);
// returns 1 when the shell cancelled it. One let through to a scheme of the system's programs
// is then launched: launching-external-uri-scheme comes later, where the runtime offers it.
using FakeRuntimeFrameNavigationStarting = int (*)(const wchar_t* frame_uri, const wchar_t* uri, int user_initiated);
// The runtime is about to launch `uri` (launching-external-uri-scheme, later, where the runtime
// offers it) for a navigation whose starting event the shell never saw: a launch handler must
// hold by itself, whatever way the page found to it.
using FakeRuntimeLaunch = int (*)(const wchar_t* uri, const wchar_t* initiating_origin, int user_initiated);
// The popup `index` (0: the first open one) starts a navigation; returns 1 when the shell
// cancelled it, -2 when there is no such popup.
using FakeRuntimePopupNavigationStarting = int (*)(int index, const wchar_t* uri, int user_initiated);
// The popup `index` calls window.close() (window-close-requested).
using FakeRuntimePopupClose = int (*)(int index);
// The runtime's own hold of the downloads a page starts without the user's gesture (the
// runtime's download events say nothing of a gesture; it decides that itself): the first goes;
// before the second, permission-requested comes for the content that started it, with this
// kind and not as the user's; left at its default the runtime's own prompt asks, and the
// answer holds for the page. The kind's value is the runtime's (multiple automatic downloads),
// not among the facts checked against the IDL.
constexpr int kFakePermissionMultipleDownloads = 7;
struct FakeDownloads {
    int gone;         // downloads that went ahead
    int refused;      // refused by the answer
    int waiting;      // held while the page's question is open
    int prompts;      // the runtime's own prompts shown
    int prompt_open;  // one asks now
};
// The page (or content at `uri` inside it, a frame) starts a download; what it comes to arrives
// later, through the loop. A page left (a navigation let through) starts afresh.
using FakeRuntimePageDownload = int (*)(const wchar_t* uri, int user_initiated);
// The user answers the runtime's own prompt (-3: none asks); the waiting downloads go or not, later.
using FakeRuntimeAnswerDownloadPrompt = int (*)(int allow);
using FakeRuntimeDownloadsFn = void (*)(FakeDownloads* out);
