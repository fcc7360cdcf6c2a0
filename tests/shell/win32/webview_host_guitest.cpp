// The real Windows shell (window, WebView2 hosting, local origin, bridge, clean-up) against the
// fake runtime DLL, which the test registers in the prefix's registry exactly where the
// runtime discovery looks. Needs a display: run by tests/support/wine-gui-run.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "manifest/build_values.hpp"
#include "manifest/manifest_builder.hpp"
#include "shell/app_builder.hpp"
#include "shell/zoom_level_store.hpp"
#include "support/test_paths.hpp"
#include "tests/shell/win32/fake_runtime/fake_runtime.h"

namespace {

using namespace vantil;
using namespace std::chrono_literals;

constexpr wchar_t kStableChannelKey[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// The fake's version folder in the prefix's registry for the life of the test.
class FakeRuntimeRegistration {
  public:
    FakeRuntimeRegistration() { add(); }
    ~FakeRuntimeRegistration() { remove(); }
    // As an installation of the runtime (and its removal) would.
    void add() {
        const std::wstring folder = test::native_path(VANTIL_TEST_FAKE_RUNTIME_FOLDER).wstring();
        HKEY key = nullptr;
        ok_ = RegCreateKeyExW(HKEY_CURRENT_USER, kStableChannelKey, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr,
                              &key, nullptr) == ERROR_SUCCESS &&
              RegSetValueExW(key, L"EBWebView", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                             static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
        if (key) RegCloseKey(key);
    }
    void remove() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kStableChannelKey, 0, KEY_WRITE | KEY_WOW64_32KEY, &key) ==
            ERROR_SUCCESS) {
            RegDeleteValueW(key, L"EBWebView");
            RegCloseKey(key);
        }
    }
    [[nodiscard]] bool ok() const { return ok_; }

  private:
    bool ok_ = false;
};

// The fake's exports, from the client DLL the shell loaded.
struct Fake {
    FakeRuntimeFail fail = nullptr;
    FakeRuntimeOffer offer = nullptr;
    FakeRuntimeStatusFn status_fn = nullptr;
    FakeRuntimeText text_fn = nullptr;
    FakeRuntimeRequest request_fn = nullptr;
    FakeRuntimePostMessage post = nullptr;
    FakeRuntimeNavigationStarting navigation_starting = nullptr;
    FakeRuntimeNewWindow new_window = nullptr;
    FakeRuntimeNewWindowSized new_window_sized = nullptr;
    FakeRuntimeNavigationCompleted navigation_completed = nullptr;
    FakeRuntimeNavigationCompletedId navigation_completed_id = nullptr;
    FakeRuntimeProcessFailed process_failed = nullptr;
    FakeRuntimePermissionRequested permission_requested = nullptr;
    FakeRuntimeUserZoom user_zoom = nullptr;
    FakeRuntimeFrameNavigationStarting frame_navigation_starting = nullptr;
    FakeRuntimeLaunch launch = nullptr;
    FakeRuntimePopupNavigationStarting popup_navigation_starting = nullptr;
    FakeRuntimePopupClose popup_close = nullptr;
    FakeRuntimePageDownload page_download = nullptr;
    FakeRuntimeAnswerDownloadPrompt answer_download_prompt = nullptr;
    FakeRuntimeDownloadsFn downloads_fn = nullptr;

    // Loads the DLL itself when the shell has not yet, so that failures can be set up first.
    static Fake load() { return from(LoadLibraryW(test::native_path(VANTIL_TEST_FAKE_RUNTIME_DLL).c_str())); }
    static Fake from(HMODULE dll) {
        Fake f;
        if (!dll) return f;
        const auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
                reinterpret_cast<void*>(GetProcAddress(dll, name)));
        };
        get(f.fail, "fake_runtime_fail");
        get(f.offer, "fake_runtime_offer");
        get(f.status_fn, "fake_runtime_status");
        get(f.text_fn, "fake_runtime_text");
        get(f.request_fn, "fake_runtime_request");
        get(f.post, "fake_runtime_post_message");
        get(f.navigation_starting, "fake_runtime_navigation_starting");
        get(f.new_window, "fake_runtime_new_window");
        get(f.new_window_sized, "fake_runtime_new_window_sized");
        get(f.navigation_completed, "fake_runtime_navigation_completed");
        get(f.navigation_completed_id, "fake_runtime_navigation_completed_id");
        get(f.process_failed, "fake_runtime_process_failed");
        get(f.permission_requested, "fake_runtime_permission_requested");
        get(f.user_zoom, "fake_runtime_user_zoom");
        get(f.frame_navigation_starting, "fake_runtime_frame_navigation_starting");
        get(f.launch, "fake_runtime_launch");
        get(f.popup_navigation_starting, "fake_runtime_popup_navigation_starting");
        get(f.popup_close, "fake_runtime_popup_close");
        get(f.page_download, "fake_runtime_page_download");
        get(f.answer_download_prompt, "fake_runtime_answer_download_prompt");
        get(f.downloads_fn, "fake_runtime_downloads");
        return f;
    }
    [[nodiscard]] bool complete() const {
        return fail && offer && status_fn && text_fn && request_fn && post && navigation_starting && new_window &&
               new_window_sized && navigation_completed && navigation_completed_id && process_failed &&
               permission_requested && user_zoom && frame_navigation_starting && launch && popup_navigation_starting &&
               popup_close && page_download && answer_download_prompt && downloads_fn;
    }
    [[nodiscard]] FakeRuntimeStatus status() const {
        FakeRuntimeStatus s{};
        status_fn(&s);
        return s;
    }
    [[nodiscard]] FakeDownloads downloads() const {
        FakeDownloads d{};
        downloads_fn(&d);
        return d;
    }
    [[nodiscard]] std::wstring text(int which, int index = -1) const {
        wchar_t buffer[8192];
        text_fn(which, index, buffer, 8192);
        return buffer;
    }
    struct Response {
        int length = 0;
        int status = 0;
        std::string body;
    };
    [[nodiscard]] Response request(const wchar_t* uri) const {
        Response r;
        std::string body(4096, '\0');
        r.length = request_fn(uri, &r.status, body.data(), static_cast<int>(body.size()));
        if (r.length > 0) r.body = body.substr(0, static_cast<std::size_t>(r.length));
        return r;
    }
    // The reply the shell posted back for one bridge message, or empty.
    [[nodiscard]] std::wstring call(const wchar_t* source, const std::wstring& json) const {
        return post(source, json.c_str()) == 1 ? text(kFakeTextPostedJson) : std::wstring();
    }
};

// Turns this thread's message loop until `done` holds or the time is up.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds within = 10s) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

HWND studio_window() {
    struct Search {
        HWND found = nullptr;
    } search;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM data) -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(hwnd, name, 64);
            if (lstrcmpW(name, L"VantilStudioWindow") != 0) return TRUE;
            reinterpret_cast<Search*>(data)->found = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring child_texts(HWND hwnd) {
    std::wstring all;
    EnumChildWindows(
        hwnd,
        [](HWND child, LPARAM data) -> BOOL {
            wchar_t text[2048] = {};
            GetWindowTextW(child, text, 2048);
            *reinterpret_cast<std::wstring*>(data) += std::wstring(text) + L"\n";
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    return all;
}

// The child control of `parent` whose text is `text`.
HWND child_with_text(HWND parent, const wchar_t* text) {
    struct Search {
        const wchar_t* text;
        HWND found = nullptr;
    } search{text};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t own[256] = {};
            GetWindowTextW(child, own, 256);
            if (lstrcmpW(own, s->text) != 0) return TRUE;
            s->found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Shell options whose system handler records the addresses it is handed.
shell::ShellOptions recording_opener(std::vector<std::string>& opened) {
    shell::ShellOptions options;
    options.open_in_system = [&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    return options;
}

// Runs the real shell with the test build's manifest; `scenario` runs on the main thread once
// the window exists, and the window is closed after it.
int run_shell(const std::function<void(const shell::AppHandle&)>& scenario, shell::ShellOptions options = {},
              const std::function<void(manifest::AppManifest&)>& adjust = {}) {
    auto manifest = manifest::build_app_manifest(manifest::compiled_build_values());
    EXPECT_TRUE(manifest) << manifest.error();
    if (!manifest) return -1;
    if (adjust) adjust(*manifest);
    shell::AppBuilder builder(std::move(options));
    builder.set_startup_hook([&](const shell::AppHandle& app) -> std::expected<void, std::string> {
        scenario(app);
        if (HWND hwnd = studio_window()) PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return {};
    });
    auto code = std::move(builder).run_to_end(std::move(*manifest));
    EXPECT_TRUE(code) << (code ? "" : code.error());
    return code ? *code : -1;
}

class WebViewHost : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(registration_.ok());
        fake_ = Fake::load();
        ASSERT_TRUE(fake_.complete());
        fake_.fail(kFakeFailEnvironment, S_OK);
        fake_.fail(kFakeFailController, S_OK);
        fake_.fail(kFakeFailRegistration, S_OK);
        fake_.offer(kFakeOfferWebView22, 0);
        fake_.offer(kFakeOfferWebView18, 0);
        before_ = fake_.status();
    }
    void TearDown() override {
        // Whatever happened, the shell let go of every object and handler of the runtime.
        const auto after = fake_.status();
        EXPECT_EQ(after.live_objects, 0);
        EXPECT_EQ(after.web_view_alive, 0);
        EXPECT_EQ(after.handlers, 0);
        EXPECT_EQ(after.pending, 0);
        EXPECT_EQ(after.popups, 0);
        EXPECT_EQ(after.open_deferrals, 0);
        EXPECT_EQ(after.controllers_closed - before_.controllers_closed, after.controllers - before_.controllers);
        // Nothing went past the shell to the system or into a window of the runtime's own.
        EXPECT_EQ(after.external_launches, before_.external_launches);
        EXPECT_EQ(after.runtime_popups, before_.runtime_popups);
    }
    bool wait_for_navigation() {
        return pump_until([&] { return fake_.status().navigations > before_.navigations; });
    }
    // Until the fake has delivered everything it owes (our document shown, completions).
    bool settle() {
        return pump_until([&] { return fake_.status().pending == 0; });
    }

    FakeRuntimeRegistration registration_;
    Fake fake_;
    FakeRuntimeStatus before_{};
};

TEST_F(WebViewHost, HostsTheHostedOriginServesTheLocalOriginAndJudgesBridgeCalls) {
    const int code = run_shell([&](const shell::AppHandle& app) {
        ASSERT_TRUE(wait_for_navigation());
        HWND hwnd = studio_window();
        ASSERT_TRUE(hwnd);
        const auto s = fake_.status();
        EXPECT_EQ(s.environments - before_.environments, 1);
        EXPECT_EQ(s.controllers - before_.controllers, 1);
        // Straight to the hosted origin; the runtime's zoom keys off, as the manifest says; the
        // bridge script on every document.
        EXPECT_EQ(fake_.text(kFakeTextNavigation), L"https://127.0.0.1:1/");
        EXPECT_EQ(s.zoom_control, 0);
        EXPECT_EQ(s.scripts, 1);
        EXPECT_NE(fake_.text(kFakeTextScript).find(L"chrome.webview"), std::wstring::npos);
        EXPECT_EQ(fake_.text(kFakeTextFilter), L"http://vantil.localhost/*");
        // The profile lives under the user's local application data.
        wchar_t local[MAX_PATH] = {};
        GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
        EXPECT_EQ(fake_.text(kFakeTextUserDataFolder), std::wstring(local) + L"\\dev.orlem.vantilstudio\\WebView");
        // The web view fills the client area and follows it.
        RECT client{};
        GetClientRect(hwnd, &client);
        EXPECT_TRUE(EqualRect(&s.bounds, &client));
        EXPECT_EQ(s.visible, 1);
        SetWindowPos(hwnd, nullptr, 0, 0, 1000, 700, SWP_NOMOVE | SWP_NOZORDER);
        GetClientRect(hwnd, &client);
        const auto resized = fake_.status();
        EXPECT_TRUE(EqualRect(&resized.bounds, &client));
        ShowWindow(hwnd, SW_MINIMIZE);
        EXPECT_EQ(fake_.status().visible, 0);
        ShowWindow(hwnd, SW_RESTORE);
        EXPECT_EQ(fake_.status().visible, 1);
        SetWindowPos(hwnd, nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        EXPECT_GT(fake_.status().parent_moves, resized.parent_moves);

        // Every path of the local origin is the start page; other addresses are not ours.
        const std::string start_page = manifest::start_page_html("https://127.0.0.1:1/");
        for (const wchar_t* uri : {L"http://vantil.localhost/", L"http://vantil.localhost/index.html",
                                   L"http://vantil.localhost/names/nothing?x=1"}) {
            SCOPED_TRACE(testing::Message() << std::string(uri, uri + wcslen(uri)));
            const auto r = fake_.request(uri);
            EXPECT_EQ(r.status, 200);
            EXPECT_EQ(r.body, start_page);
        }
        EXPECT_EQ(fake_.request(L"http://vantil.localhost.example/").length, -3);

        // The hosted origin can call nothing; the local origin only what the grant names.
        const std::wstring name_call = LR"({"vantilCall":true,"id":7,"command":"app.name","args":{}})";
        EXPECT_EQ(fake_.call(L"https://127.0.0.1:1/work/page.html", name_call),
                  LR"({"error":"command app.name not allowed","id":7,"result":null,"vantilReply":true})");
        EXPECT_EQ(fake_.call(L"http://vantil.localhost/", name_call),
                  LR"({"error":null,"id":7,"result":"Vantil Studio","vantilReply":true})");
        EXPECT_EQ(fake_.call(L"http://vantil.localhost.evil.example/", name_call),
                  LR"({"error":"command app.name not allowed","id":7,"result":null,"vantilReply":true})");
        // The local origin by the one origin rule: its default port and case change nothing, another
        // port is another origin, and an address with a login is never taken for its own.
        for (const wchar_t* local : {L"http://vantil.localhost:80/", L"HTTP://Vantil.LocalHost/index.html"}) {
            EXPECT_EQ(fake_.call(local, name_call),
                      LR"({"error":null,"id":7,"result":"Vantil Studio","vantilReply":true})");
        }
        for (const wchar_t* other : {L"http://vantil.localhost:8080/", L"http://user@vantil.localhost/"}) {
            EXPECT_EQ(fake_.call(other, name_call),
                      LR"({"error":"command app.name not allowed","id":7,"result":null,"vantilReply":true})");
        }
        const std::wstring exit_call = LR"({"vantilCall":true,"id":8,"command":"process.exit","args":{"code":3}})";
        EXPECT_EQ(fake_.call(L"http://vantil.localhost/", exit_call),
                  LR"({"error":"command process.exit not allowed","id":8,"result":null,"vantilReply":true})");
        // Messages that are not calls get no reply.
        EXPECT_EQ(fake_.call(L"http://vantil.localhost/", L"\"hello\""), L"");
        EXPECT_EQ(app.window_count(), 1u);
    });
    EXPECT_EQ(code, 0);
}

TEST_F(WebViewHost, BeforeExitActionFromAnotherThreadReleasesEverythingOnTheMainThread) {
    const int code = run_shell([&](const shell::AppHandle& app) {
        ASSERT_TRUE(wait_for_navigation());
        std::atomic<int> returned = 0;
        std::thread worker([&] {
            app.cleanup_before_exit();
            ++returned;
            app.cleanup_before_exit();  // a second call does nothing
            ++returned;
        });
        // The work is carried to this thread: it happens while this thread turns its loop.
        EXPECT_TRUE(pump_until([&] { return returned == 2; }));
        worker.join();
        const auto s = fake_.status();
        EXPECT_EQ(s.live_objects, 0);
        EXPECT_EQ(s.controllers_closed - before_.controllers_closed, 1);
        EXPECT_FALSE(studio_window());
        EXPECT_EQ(app.window_count(), 0u);
    });
    EXPECT_EQ(code, 0);
}

// Whatever a page posts, the window stays and answers: a message that names itself a call but
// has a field of the wrong type or nests too deep is refused with a reply; one that is no call
// (no object, no JSON) is left unanswered; a good call still works after all of them.
TEST_F(WebViewHost, HostileBridgeMessagesAreRefusedAndTheWindowStays) {
    const int code = run_shell([&](const shell::AppHandle& app) {
        ASSERT_TRUE(wait_for_navigation());
        const std::wstring refused_7 = LR"({"error":"malformed call","id":7,"result":null,"vantilReply":true})";
        const std::wstring refused = LR"({"error":"malformed call","id":null,"result":null,"vantilReply":true})";
        const auto nested = [](std::size_t depth) {
            return std::wstring(depth, L'[') + L"1" + std::wstring(depth, L']');
        };
        struct Case {
            std::wstring message;
            std::wstring reply;
        };
        const Case cases[] = {
            {LR"({"vantilCall":1,"id":7,"command":"app.name"})", refused_7},
            {LR"({"vantilCall":"yes","id":7,"command":"app.name"})", refused_7},
            {LR"({"vantilCall":null,"id":7,"command":"app.name"})", refused_7},
            {LR"({"vantilCall":{},"id":7,"command":"app.name"})", refused_7},
            {LR"({"vantilCall":true,"id":"7","command":"app.name"})", refused},
            {LR"({"vantilCall":true,"id":7.5,"command":"app.name"})", refused},
            {LR"({"vantilCall":true,"id":[7],"command":"app.name"})", refused},
            {LR"({"vantilCall":true,"command":"app.name"})", refused},
            {LR"({"vantilCall":true,"id":7,"command":7})", refused_7},
            {LR"({"vantilCall":true,"id":7,"command":null})", refused_7},
            {LR"({"vantilCall":true,"id":7,"command":{"a":1}})", refused_7},
            {LR"({"vantilCall":true,"id":7})", refused_7},
            {LR"({"vantilCall":true,"id":7,"command":"app.name","args":"x"})", refused_7},
            {LR"({"vantilCall":true,"id":7,"command":"app.name","args":[1]})", refused_7},
            {LR"({"vantilCall":true,"id":7,"command":"app.name","args":)" + nested(200000) + L"}", refused_7},
            {LR"({"vantilCall":true,"id":7,"command":")" + std::wstring(4 << 20, L'x') + LR"(","args":5})", refused_7},
            {LR"("hello")", L""},
            {L"[1,2,3]", L""},
            {L"null", L""},
            {nested(200000), L""},
            {L"{", L""},
            {L"", L""},
            {LR"({"vantilCall":true,"id":7,"command":"\ud800"})", L""},  // a lone surrogate is no JSON text
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << std::string(
                             c.message.begin(), c.message.begin() + std::min<std::size_t>(c.message.size(), 100)));
            EXPECT_EQ(fake_.call(L"http://vantil.localhost/", c.message), c.reply);
        }
        // A huge call that is well-formed is answered as any other.
        const std::wstring big_call =
            LR"({"vantilCall":true,"id":9,"command":"app.name","args":{"x":")" + std::wstring(4 << 20, L'y') + L"\"}}";
        EXPECT_EQ(fake_.call(L"http://vantil.localhost/", big_call),
                  LR"({"error":null,"id":9,"result":"Vantil Studio","vantilReply":true})");
        EXPECT_EQ(fake_.call(L"http://vantil.localhost/", LR"({"vantilCall":true,"id":8,"command":"app.name"})"),
                  LR"({"error":null,"id":8,"result":"Vantil Studio","vantilReply":true})");
        EXPECT_EQ(app.window_count(), 1u);
        EXPECT_TRUE(studio_window());
        EXPECT_EQ(fake_.status().web_view_alive, 1);
    });
    EXPECT_EQ(code, 0);
}

// The link rule through the runtime's navigation-starting and new-window events, with the
// system's handler replaced by a recorder.
TEST_F(WebViewHost, TheLinkRuleDecidesNavigationsAndNewWindows) {
    std::vector<std::string> opened;
    const auto options = recording_opener(opened);
    // The address reaches the handler from the loop, after the event: exactly `count` in all.
    const auto handed_over = [&](std::size_t count) {
        pump_until([&] { return opened.size() >= count; }, 2s);
        pump_until([] { return false; }, 50ms);
        return opened.size() == count;
    };
    const int code = run_shell(
        [&](const shell::AppHandle&) {
            ASSERT_TRUE(wait_for_navigation());
            struct Case {
                const wchar_t* uri;
                int cancelled;
                const char* handed_over;  // what the system's handler was asked to open, or null
            };
            const Case navigations[] = {
                {L"https://127.0.0.1:1/projects/7", 0, nullptr},
                {L"http://vantil.localhost/index.html", 0, nullptr},
                {L"https://accounts.example.com/signin", 1, "https://accounts.example.com/signin"},
                {L"mailto:team@vantil-cloud.dev", 1, "mailto:team@vantil-cloud.dev"},
                {L"tel:+41441234567", 1, "tel:+41441234567"},
                {L"file:///C:/Windows/win.ini", 1, nullptr},
                {L"vscode://file/C:/x", 1, nullptr},
                {L"data:text/html,hi", 1, nullptr},
            };
            for (const auto& c : navigations) {
                SCOPED_TRACE(testing::Message() << std::string(c.uri, c.uri + wcslen(c.uri)));
                const auto before = opened.size();
                EXPECT_EQ(fake_.navigation_starting(c.uri, 1), c.cancelled);
                ASSERT_TRUE(handed_over(before + (c.handed_over ? 1 : 0)));
                if (c.handed_over) {
                    EXPECT_EQ(opened.back(), c.handed_over);
                }
            }
            const Case windows[] = {
                // Own origin: a popup of ours, not marked handled while its window opens.
                {L"https://127.0.0.1:1/popup.html", 0, nullptr},
                {L"https://accounts.example.com/", 1, "https://accounts.example.com/"},
                {L"mailto:team@vantil-cloud.dev", 1, "mailto:team@vantil-cloud.dev"},
                {L"javascript:alert(1)", 1, nullptr},
                {L"file:///C:/Windows/win.ini", 1, nullptr},
                {L"http://vantil.localhost/", 1, nullptr},
                // A document the local origin made is the local origin's.
                {L"blob:http://vantil.localhost/5e0c1f0a-8d1e-4a55-9e3f-1d2c3b4a5f6e", 1, nullptr},
                {L"blob:https://127.0.0.1:1/5e0c1f0a-8d1e-4a55-9e3f-1d2c3b4a5f6e", 0, nullptr},
            };
            for (const auto& c : windows) {
                SCOPED_TRACE(testing::Message() << std::string(c.uri, c.uri + wcslen(c.uri)));
                const auto before = opened.size();
                EXPECT_EQ(fake_.new_window(c.uri, 1), c.cancelled);
                ASSERT_TRUE(handed_over(before + (c.handed_over ? 1 : 0)));
                if (c.handed_over) {
                    EXPECT_EQ(opened.back(), c.handed_over);
                }
            }
            // A sign-in popup of another origin, asked for with a size, opens as a popup.
            const auto before = opened.size();
            EXPECT_EQ(fake_.new_window_sized(L"https://accounts.example.com/popup", 1, 480, 640), 0);
            EXPECT_TRUE(handed_over(before));
            // A permission is judged by the content that asks: the hosted origin's own is left to the runtime's
            // prompt; a frame of another origin, or the local origin's page, is denied without one.
            EXPECT_EQ(fake_.permission_requested(L"https://127.0.0.1:1/projects/7", 3), 0);
            EXPECT_EQ(fake_.permission_requested(L"https://maps.example.com/embed", 3), 2);
            EXPECT_EQ(fake_.permission_requested(L"http://vantil.localhost/index.html", 4), 2);
            EXPECT_EQ(fake_.permission_requested(L"", 1), 2);
            // Without the user's click nothing is handed over, and nothing loads here either.
            for (const wchar_t* uri : {L"https://accounts.example.com/auto", L"mailto:team@vantil-cloud.dev"}) {
                EXPECT_EQ(fake_.navigation_starting(uri, 0), 1);
                EXPECT_EQ(fake_.new_window(uri, 0), 1);
            }
            EXPECT_TRUE(handed_over(before));
        },
        options);
    EXPECT_EQ(code, 0);
}

// What the window's bar says now (empty when it shows nothing).
std::wstring bar_text() {
    HWND hwnd = studio_window();
    return hwnd ? child_texts(hwnd) : std::wstring();
}

bool contains(const std::wstring& text, std::wstring_view part) {
    return text.find(part) != std::wstring::npos;
}

// A hand-off to the system needs the main frame and a click: a frame (of any origin) never
// reaches the system, and a launch of a program's scheme is never left to the runtime, on a
// runtime that asks before it launches and on one that does not.
class WebViewHostHandOff : public WebViewHost, public ::testing::WithParamInterface<bool> {};

TEST_P(WebViewHostHandOff, FramesNeverHandOverAndTheRuntimeLaunchesNothingItself) {
    fake_.offer(kFakeOfferWebView18, GetParam() ? 1 : 0);
    std::vector<std::string> opened;
    shell::ShellOptions options;
    // The system takes web and mail addresses here, and no phone number.
    options.open_in_system = [&opened](const std::string& url) {
        if (url.starts_with("tel:")) return false;
        opened.push_back(url);
        return true;
    };
    // The fake has delivered all it owes, and our hand-offs, which come through the loop, are made.
    const auto settled = [&] {
        const bool done = settle();
        pump_until([] { return false; }, 50ms);
        return done;
    };
    const int code = run_shell(
        [&](const shell::AppHandle&) {
            ASSERT_TRUE(wait_for_navigation());
            const wchar_t* framer = L"https://framer.example/mailer.html";
            // A foreign frame starts the mail program again and again, with and without a click.
            for (int i = 0; i < 5; ++i) {
                EXPECT_EQ(fake_.frame_navigation_starting(framer, L"mailto:victim@example.com", i % 2), 1) << i;
            }
            ASSERT_TRUE(settled());
            EXPECT_TRUE(opened.empty());
            EXPECT_TRUE(
                contains(bar_text(), L"A frame of another site tried to open \u201cmailto:victim@example.com\u201d"));
            struct Case {
                const wchar_t* uri;
                int cancelled;
            };
            // Frames keep web pages and the documents a page makes; other schemes go nowhere.
            for (const auto& c :
                 {Case{L"tel:+41441234567", 1}, Case{L"vscode://file/C:/x", 1}, Case{L"file:///C:/Windows/win.ini", 1},
                  Case{L"https://maps.example.com/embed", 0}, Case{L"https://127.0.0.1:1/widget", 0},
                  Case{L"about:blank", 0}, Case{L"data:text/html,hi", 0}}) {
                EXPECT_EQ(fake_.frame_navigation_starting(framer, c.uri, 1), c.cancelled)
                    << std::string(c.uri, c.uri + wcslen(c.uri));
            }
            ASSERT_TRUE(settled());
            EXPECT_TRUE(opened.empty());
            // The bar closes.
            HWND close = child_with_text(studio_window(), L"Close");
            ASSERT_TRUE(close);
            SendMessageW(close, BM_CLICK, 0, 0);
            EXPECT_EQ(bar_text(), L"");

            // The page itself: without a click it is stopped, with a word; with one it goes.
            EXPECT_EQ(fake_.navigation_starting(L"mailto:team@vantil-cloud.dev", 0), 1);
            ASSERT_TRUE(settled());
            EXPECT_TRUE(opened.empty());
            EXPECT_TRUE(contains(bar_text(),
                                 L"The page tried to open \u201cmailto:team@vantil-cloud.dev\u201d without a "
                                 L"click; it was not opened."));
            EXPECT_EQ(fake_.navigation_starting(L"mailto:team@vantil-cloud.dev", 1), 1);
            ASSERT_TRUE(settled());
            EXPECT_EQ(opened, std::vector<std::string>{"mailto:team@vantil-cloud.dev"});
            // No program takes the address: the bar says so.
            EXPECT_EQ(fake_.navigation_starting(L"tel:+41441234567", 1), 1);
            ASSERT_TRUE(settled());
            EXPECT_TRUE(contains(bar_text(), L"No program on this computer opens \u201ctel:+41441234567\u201d."));

            // A launch the runtime is about to make by itself, whatever led to it, is never its
            // own: from a frame or without a click refused, else through our opener, which
            // takes mail and phone addresses only.
            opened.clear();
            fake_.launch(L"mailto:victim@example.com", L"https://framer.example", 1);
            fake_.launch(L"mailto:victim@example.com", L"https://127.0.0.1:1", 0);
            fake_.launch(L"vscode://file/C:/x", L"https://127.0.0.1:1", 1);
            fake_.launch(L"ms-settings:privacy", L"", 1);
            ASSERT_TRUE(settled());
            EXPECT_TRUE(opened.empty()) << opened.front();
            fake_.launch(L"mailto:team@vantil-cloud.dev?subject=Hi", L"https://127.0.0.1:1", 1);
            ASSERT_TRUE(settled());
            if (GetParam()) {
                EXPECT_EQ(opened, std::vector<std::string>{"mailto:team@vantil-cloud.dev?subject=Hi"});
                EXPECT_EQ(fake_.status().external_launches, before_.external_launches);
            } else {
                // An older runtime does not ask: what it launches is its own (the frame events
                // above are what keeps frames out there).
                EXPECT_TRUE(opened.empty());
                EXPECT_EQ(fake_.status().external_launches - before_.external_launches, 5);
                before_.external_launches = fake_.status().external_launches;
            }
        },
        options);
    EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(Runtimes, WebViewHostHandOff, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "asking" : "older"; });

// The popups' windows of ours, in the order they opened.
std::vector<HWND> popup_windows() {
    std::vector<HWND> found;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM data) -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(hwnd, name, 64);
            if (lstrcmpW(name, L"VantilStudioPopup") == 0) reinterpret_cast<std::vector<HWND>*>(data)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// A popup is a window of ours, not the runtime's: it opens the page's address in a web view of
// the same session without the bridge, stays while it shows the hosted origin or a blank page
// (or walks any web page in the shape of a sign-in popup), and leaves for the browser when it is
// sent elsewhere. It closes by the page's window.close() and with its opener.
TEST_F(WebViewHost, APopupStaysOnlyWhileItShowsTheHostedOrigin) {
    std::vector<std::string> opened;
    const auto options = recording_opener(opened);
    const auto popups = [&] { return fake_.status().popups; };
    // A popup opens: its web view asks for the address, later.
    const auto opens = [&](int count) {
        return pump_until([&] { return popups() == count && fake_.status().pending == 0; }) &&
               static_cast<int>(popup_windows().size()) == count;
    };
    const auto closes = [&] { return pump_until([&] { return popups() == 0 && popup_windows().empty(); }); };
    const auto handed_over = [&](std::size_t count) {
        pump_until([&] { return opened.size() >= count; }, 2s);
        pump_until([] { return false; }, 50ms);
        return opened.size() == count;
    };
    const int code = run_shell(
        [&](const shell::AppHandle& app) {
            ASSERT_TRUE(wait_for_navigation());
            // Opened blank, then sent to another origin: the address goes to the browser, the
            // popup closes.
            EXPECT_EQ(fake_.new_window(L"about:blank", 1), 0);
            ASSERT_TRUE(opens(1));
            EXPECT_EQ(fake_.status().popup_bridges, 0);
            EXPECT_EQ(fake_.status().popup_navigations, before_.popup_navigations);
            EXPECT_EQ(fake_.popup_navigation_starting(0, L"https://accounts.example.com/page?popup=blank", 0), 1);
            ASSERT_TRUE(closes());
            ASSERT_TRUE(handed_over(1));
            EXPECT_EQ(opened.back(), "https://accounts.example.com/page?popup=blank");

            // One of the hosted origin shows it, and may move within it; sent to another origin
            // it leaves too, and a page that did so without the user's click gets only a word.
            EXPECT_EQ(fake_.new_window(L"https://127.0.0.1:1/popup.html", 0), 0);
            ASSERT_TRUE(opens(1));
            EXPECT_EQ(fake_.text(kFakeTextPopupNavigation), L"https://127.0.0.1:1/popup.html");
            EXPECT_EQ(fake_.popup_navigation_starting(0, L"https://127.0.0.1:1/popup.html?step=2", 0), 0);
            EXPECT_EQ(fake_.popup_navigation_starting(0, L"about:blank", 0), 0);
            // The local origin and refused schemes never show in one; it stays as it was.
            EXPECT_EQ(fake_.popup_navigation_starting(0, L"http://vantil.localhost/", 1), 1);
            EXPECT_EQ(fake_.popup_navigation_starting(0, L"file:///C:/Windows/win.ini", 1), 1);
            EXPECT_EQ(popups(), 1);
            EXPECT_EQ(fake_.popup_navigation_starting(0, L"https://accounts.example.com/page?popup=own", 0), 1);
            ASSERT_TRUE(closes());
            EXPECT_TRUE(handed_over(1));
            EXPECT_TRUE(contains(bar_text(),
                                 L"The page tried to open \u201chttps://accounts.example.com/page?popup=own"
                                 L"\u201d without a click; it was not opened."));

            // A sign-in popup walks the identity provider's pages at the size it asked for and
            // closes itself.
            EXPECT_EQ(fake_.new_window_sized(L"https://accounts.example.com/signin", 1, 480, 640), 0);
            ASSERT_TRUE(opens(1));
            RECT client{};
            GetClientRect(popup_windows().front(), &client);
            HDC screen = GetDC(nullptr);
            const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
            ReleaseDC(nullptr, screen);
            EXPECT_EQ(client.right, MulDiv(480, dpi, 96));
            EXPECT_EQ(client.bottom, MulDiv(640, dpi, 96));
            EXPECT_EQ(fake_.text(kFakeTextPopupNavigation), L"https://accounts.example.com/signin");
            EXPECT_EQ(fake_.popup_navigation_starting(0, L"https://idp.example.net/consent", 0), 0);
            EXPECT_EQ(fake_.popup_navigation_starting(0, L"https://127.0.0.1:1/signed-in", 0), 0);
            EXPECT_EQ(fake_.popup_close(0), 0);
            ASSERT_TRUE(closes());
            EXPECT_TRUE(handed_over(1));

            // A new window for another origin without features is never one of ours.
            EXPECT_EQ(fake_.new_window(L"https://accounts.example.com/page?menu=1", 1), 1);
            ASSERT_TRUE(handed_over(2));
            EXPECT_EQ(popups(), 0);

            // Popups go with their opener.
            EXPECT_EQ(fake_.new_window(L"https://127.0.0.1:1/popup.html", 1), 0);
            ASSERT_TRUE(opens(1));
            EXPECT_EQ(app.window_count(), 1u);
        },
        options);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(popup_windows().empty());
}

TEST_F(WebViewHost, AFailedNavigationShowsOurPageThatRetriesIt) {
    const int code = run_shell([&](const shell::AppHandle&) {
        ASSERT_TRUE(wait_for_navigation());
        // The page's retry (a navigation of its own) ending so; our page comes through the loop.
        const auto load = [&](int success, int status, int http_status) {
            EXPECT_EQ(fake_.navigation_starting(L"https://127.0.0.1:1/", 0), 0);
            EXPECT_EQ(fake_.navigation_completed(success, status, http_status), 0);
            ASSERT_TRUE(settle());
        };
        // Cannot connect (12): our page, under the failing address, retrying after 1 s, then 2 s.
        fake_.navigation_completed(0, 12, 0);
        ASSERT_TRUE(settle());
        auto page = fake_.text(kFakeTextPage);
        EXPECT_NE(page.find(L"No connection"), std::wstring::npos);
        EXPECT_NE(page.find(L"const target = \"https://127.0.0.1:1/\""), std::wstring::npos);
        EXPECT_NE(page.find(L"let left = 1;"), std::wstring::npos);
        EXPECT_NE(page.find(L">Retry</button>"), std::wstring::npos);
        load(0, 12, 0);
        EXPECT_NE(fake_.text(kFakeTextPage).find(L"let left = 2;"), std::wstring::npos);
        // A refused certificate (5) says so and offers no way past it.
        load(0, 5, 0);
        page = fake_.text(kFakeTextPage);
        EXPECT_NE(page.find(L"certificate is not valid"), std::wstring::npos);
        EXPECT_EQ(page.find(L"<button", page.find(L"<button") + 1), std::wstring::npos);
        // A cancelled navigation, an answered error below 500, and a runtime too old to tell
        // the status (even of a 5xx) show nothing of ours: the server's own page stays.
        load(0, 14, 0);
        load(0, 0, 404);
        load(1, 0, 200);
        load(0, 0, -1);
        EXPECT_EQ(fake_.text(kFakeTextPage), page);
        // A 5xx answer shows our page with its status, whether or not the runtime counted the
        // load a success, and keeps counting the attempts; the success above started them over.
        struct ServerError {
            int success, status;
            const wchar_t* says;
            const wchar_t* pause;
        };
        for (const auto& c : {ServerError{0, 503, L"answered with the error 503", L"let left = 1;"},
                              ServerError{1, 500, L"answered with the error 500", L"let left = 2;"},
                              ServerError{0, 599, L"answered with the error 599", L"let left = 4;"}}) {
            load(c.success, 0, c.status);
            page = fake_.text(kFakeTextPage);
            EXPECT_NE(page.find(L"The server answered with an error"), std::wstring::npos) << c.status;
            EXPECT_NE(page.find(c.says), std::wstring::npos) << c.status;
            EXPECT_NE(page.find(c.pause), std::wstring::npos) << c.status;
            EXPECT_NE(page.find(L"const target = \"https://127.0.0.1:1/\""), std::wstring::npos) << c.status;
        }
        // The retry itself is a navigation the rule lets through; a success starts the pause over.
        EXPECT_EQ(fake_.navigation_starting(L"https://127.0.0.1:1/", 0), 0);
        fake_.navigation_completed(1, 0, 200);
        load(0, 13, 0);
        EXPECT_NE(fake_.text(kFakeTextPage).find(L"let left = 1;"), std::wstring::npos);
    });
    EXPECT_EQ(code, 0);
}

// The runtime answers later and in its own order: completions belong to the navigation whose
// ID they carry, and our own document is told apart from the page's navigations.
TEST_F(WebViewHost, NavigationEventsArePairedWithTheirNavigationById) {
    std::vector<std::string> opened;
    const auto options = recording_opener(opened);
    const int code = run_shell(
        [&](const shell::AppHandle&) {
            ASSERT_TRUE(wait_for_navigation());
            // The first page cannot connect: our page is on its way. A navigation of the page
            // meanwhile is still the page's, and the link rule still decides it.
            fake_.navigation_completed(0, 12, 0);
            EXPECT_EQ(fake_.navigation_starting(L"https://accounts.example.com/signin", 1), 1);
            ASSERT_TRUE(settle());
            EXPECT_EQ(opened, std::vector<std::string>{"https://accounts.example.com/signin"});
            ASSERT_EQ(fake_.status().pages - before_.pages, 1);
            EXPECT_NE(fake_.text(kFakeTextPage).find(L"let left = 1;"), std::wstring::npos);

            // A navigation that a later one replaced ends late, with an error of its own: no
            // answer to the later one, which is still loading.
            EXPECT_EQ(fake_.navigation_starting(L"https://127.0.0.1:1/projects/7", 0), 0);
            const int replaced = fake_.status().last_navigation_id;
            EXPECT_EQ(fake_.navigation_starting(L"https://127.0.0.1:1/projects/8", 0), 0);
            fake_.navigation_completed_id(replaced, 0, 12, 0);
            ASSERT_TRUE(settle());
            EXPECT_EQ(fake_.status().pages - before_.pages, 1);
            // The later one's own failure shows our page under its address.
            EXPECT_EQ(fake_.navigation_completed(0, 12, 0), 0);
            ASSERT_TRUE(settle());
            ASSERT_EQ(fake_.status().pages - before_.pages, 2);
            const auto page = fake_.text(kFakeTextPage);
            EXPECT_NE(page.find(L"const target = \"https://127.0.0.1:1/projects/8\""), std::wstring::npos);
            EXPECT_NE(page.find(L"let left = 2;"), std::wstring::npos);
        },
        options);
    EXPECT_EQ(code, 0);
}

// The bridge is in the first page's document, and the keyboard focus goes into the web view
// at start-up and whenever the window gains the focus or is activated.
TEST_F(WebViewHost, TheFirstPageHasTheBridgeAndTheFocusGoesIntoTheWebView) {
    const int code = run_shell([&](const shell::AppHandle&) {
        ASSERT_TRUE(wait_for_navigation());
        HWND hwnd = studio_window();
        ASSERT_TRUE(hwnd);
        auto s = fake_.status();
        EXPECT_EQ(s.first_document_scripts, 1);
        EXPECT_GE(s.focus_moves - before_.focus_moves, 1);
        EXPECT_EQ(s.focus_reason, 0);  // programmatic

        SetFocus(nullptr);
        s = fake_.status();
        SetFocus(hwnd);
        EXPECT_GT(fake_.status().focus_moves, s.focus_moves);
        s = fake_.status();
        SendMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
        EXPECT_GT(fake_.status().focus_moves, s.focus_moves);
        // Activated while minimised: nothing to type into.
        s = fake_.status();
        SendMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), 0);
        EXPECT_EQ(fake_.status().focus_moves, s.focus_moves);
    });
    EXPECT_EQ(code, 0);
}

// The newer resource filter where the runtime has it, the old call where it does not; the
// local origin is served either way.
class WebViewHostFilter : public WebViewHost, public ::testing::WithParamInterface<bool> {};

TEST_P(WebViewHostFilter, LocalOriginThroughTheNewestFilterOffered) {
    const bool offered = GetParam();
    fake_.offer(kFakeOfferWebView22, offered ? 1 : 0);
    const int code = run_shell([&](const shell::AppHandle&) {
        ASSERT_TRUE(wait_for_navigation());
        EXPECT_EQ(fake_.status().filter_source_kinds, offered ? 1 : -1);  // documents, or the old call
        EXPECT_EQ(fake_.text(kFakeTextFilter), L"http://vantil.localhost/*");
        EXPECT_EQ(fake_.request(L"http://vantil.localhost/").status, 200);
    });
    fake_.offer(kFakeOfferWebView22, 0);
    EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(Runtimes, WebViewHostFilter, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "newer" : "older"; });

struct FailureCase {
    const char* name;
    int stage;  // 0: none set up; the runtime fails later through process_failed
    HRESULT code;
    const wchar_t* says;
    const wchar_t* code_text;
};

class WebViewHostFailure : public WebViewHost, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WebViewHostFailure, LeavesTheWindowOpenWithTheMessage) {
    const auto& c = GetParam();
    if (c.stage) fake_.fail(c.stage, c.code);
    const int code = run_shell([&](const shell::AppHandle&) {
        HWND hwnd = studio_window();
        ASSERT_TRUE(hwnd);
        if (!c.stage) {
            ASSERT_TRUE(wait_for_navigation());
            fake_.process_failed(1);  // the renderer exited: reloaded, no message
            EXPECT_EQ(fake_.status().reloads - before_.reloads, 1);
            EXPECT_TRUE(child_texts(hwnd).empty());
            fake_.process_failed(0);  // the browser process exited: gone for good
        }
        EXPECT_TRUE(pump_until([&] { return !child_texts(hwnd).empty(); }));
        const std::wstring message = child_texts(hwnd);
        EXPECT_NE(message.find(c.says), std::wstring::npos) << std::string(message.begin(), message.end());
        EXPECT_NE(message.find(c.code_text), std::wstring::npos);
        EXPECT_NE(message.find(L"Install"), std::wstring::npos);
        EXPECT_TRUE(IsWindow(hwnd));
        EXPECT_EQ(fake_.status().live_objects, 0);
    });
    EXPECT_EQ(code, 0);
}

// Without the runtime the window says so and offers its download page, through the system's
// handler, and Try Again, which finds the runtime installed meanwhile and shows the application.
TEST_F(WebViewHost, WithoutTheRuntimeTheWindowOffersTheDownloadAndTryAgain) {
    std::vector<std::string> opened;
    registration_.remove();
    const int code = run_shell(
        [&](const shell::AppHandle&) {
            HWND hwnd = studio_window();
            ASSERT_TRUE(hwnd);
            ASSERT_TRUE(pump_until([&] { return child_texts(hwnd).find(L"not installed") != std::wstring::npos; }));
            HWND download = child_with_text(hwnd, L"Download the WebView2 Runtime");
            HWND try_again = child_with_text(hwnd, L"Try Again");
            ASSERT_TRUE(download && try_again);
            EXPECT_TRUE(IsWindowVisible(download) && IsWindowVisible(try_again));

            SendMessageW(download, BM_CLICK, 0, 0);
            EXPECT_TRUE(pump_until([&] { return !opened.empty(); }, 2s));
            EXPECT_EQ(opened, std::vector<std::string>{"https://developer.microsoft.com/microsoft-edge/webview2/"});

            // Still missing: the same message again.
            SendMessageW(try_again, BM_CLICK, 0, 0);
            pump_until([] { return false; }, 100ms);
            EXPECT_NE(child_texts(hwnd).find(L"not installed"), std::wstring::npos);
            EXPECT_EQ(fake_.status().environments, before_.environments);

            // Installed now: the application comes up in the same window, the panel is gone.
            registration_.add();
            try_again = child_with_text(hwnd, L"Try Again");
            ASSERT_TRUE(try_again);
            SendMessageW(try_again, BM_CLICK, 0, 0);
            ASSERT_TRUE(wait_for_navigation());
            EXPECT_EQ(fake_.text(kFakeTextNavigation), L"https://127.0.0.1:1/");
            EXPECT_EQ(child_texts(hwnd), L"");
            EXPECT_EQ(fake_.status().controllers - before_.controllers, 1);
        },
        recording_opener(opened));
    EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(Stages, WebViewHostFailure,
                         ::testing::Values(FailureCase{"environment", kFakeFailEnvironment, E_ACCESSDENIED,
                                                       L"could not be started", L"0x80070005"},
                                           FailureCase{"controller", kFakeFailController, E_OUTOFMEMORY,
                                                       L"could not create the web view", L"0x8007000E"},
                                           FailureCase{"registration", kFakeFailRegistration, E_FAIL,
                                                       L"could not create the web view", L"0x80004005"},
                                           FailureCase{"runtime_exits", 0, S_OK, L"has stopped", L"0x8007042B"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Run from a folder that holds WebView2Loader.dll beside the executable (ctest runs a copy of
// this program so), and with no runtime registered: the environment comes through the loader.
TEST(WebViewLoaderPath, LoaderBesideTheExecutableComesFirst) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring loader(path);
    loader = loader.substr(0, loader.find_last_of(L'\\')) + L"\\WebView2Loader.dll";
    if (GetFileAttributesW(loader.c_str()) == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "no loader beside this copy";
    const int code = run_shell([&](const shell::AppHandle&) {
        const Fake fake = Fake::from(GetModuleHandleW(L"WebView2Loader.dll"));
        ASSERT_TRUE(fake.complete()) << "the shell did not load the loader beside it";
        ASSERT_TRUE(pump_until([&] { return fake.status().navigations > 0; }));
        EXPECT_EQ(fake.status().loader_calls, 1);
        EXPECT_EQ(fake.text(kFakeTextNavigation), L"https://127.0.0.1:1/");
        EXPECT_FALSE(GetModuleHandleW(L"EmbeddedBrowserWebView.dll"));
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Fake::from(GetModuleHandleW(L"WebView2Loader.dll")).status().live_objects, 0);
}

// Where the shell keeps the zoom level: beside the web view's data folder.
std::filesystem::path zoom_file() {
    wchar_t local[MAX_PATH] = {};
    GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
    return std::filesystem::path(local) / L"dev.orlem.vantilstudio" / L"zoom.json";
}

// The product's manifest turns the zoom keys off: the user cannot zoom, and nothing is kept.
TEST_F(WebViewHost, TheZoomKeysFollowTheManifest) {
    std::filesystem::remove(zoom_file());
    std::ofstream(zoom_file(), std::ios::binary | std::ios::trunc) << "{\"zoomLevel\": 2}";
    const int puts = fake_.status().zoom_puts;
    EXPECT_EQ(run_shell([&](const shell::AppHandle&) {
                  ASSERT_TRUE(pump_until([&] { return fake_.status().navigations > before_.navigations; }));
                  // No level is put from the file and none is listened for.
                  EXPECT_EQ(fake_.status().zoom_control, 0);
                  EXPECT_EQ(fake_.status().zoom_handlers, 0);
                  EXPECT_EQ(fake_.status().zoom_puts, puts);
                  EXPECT_NE(fake_.user_zoom(1.5), 0);
                  ASSERT_TRUE(settle());
              }),
              0);
    std::filesystem::remove(zoom_file());
}

// With the manifest's zoom keys on, the level the user chose is kept.
TEST_F(WebViewHost, TheUsersZoomIsKeptAcrossRestarts) {
    std::filesystem::remove(zoom_file());
    const auto zoom_keys_on = [](manifest::AppManifest& m) { m.windows[0].zoom_hotkeys_enabled = true; };
    const auto kept = [] { return shell::ZoomLevelStore(zoom_file()).level(); };
    // Each run's first page, as the runs share the fake's counts.
    int navigations = 0;
    const auto started = [&] { return pump_until([&] { return fake_.status().navigations > navigations; }); };
    int puts = fake_.status().zoom_puts;
    navigations = fake_.status().navigations;
    EXPECT_EQ(run_shell(
                  [&](const shell::AppHandle&) {
                      ASSERT_TRUE(started());
                      // At 100 % nothing is put; the shell listens for the user's zoom.
                      EXPECT_EQ(fake_.status().zoom_puts, puts);
                      EXPECT_EQ(fake_.status().zoom_handlers, 1);
                      ASSERT_EQ(fake_.user_zoom(1.5), 0);
                      ASSERT_TRUE(settle());
                      EXPECT_DOUBLE_EQ(kept(), 1.5);
                      // The runtime's range holds.
                      ASSERT_EQ(fake_.user_zoom(9.0), 0);
                      ASSERT_TRUE(settle());
                      EXPECT_DOUBLE_EQ(kept(), 5.0);
                      ASSERT_EQ(fake_.user_zoom(1.25), 0);
                      ASSERT_TRUE(settle());
                  },
                  {}, zoom_keys_on),
              0);
    EXPECT_DOUBLE_EQ(kept(), 1.25);
    puts = fake_.status().zoom_puts;
    navigations = fake_.status().navigations;
    EXPECT_EQ(run_shell(
                  [&](const shell::AppHandle&) {
                      ASSERT_TRUE(started());
                      // The next start opens the page at that zoom, before the first page loads.
                      EXPECT_EQ(fake_.status().zoom_puts, puts + 1);
                      EXPECT_DOUBLE_EQ(fake_.status().zoom_factor, 1.25);
                      ASSERT_TRUE(settle());
                      EXPECT_DOUBLE_EQ(kept(), 1.25);
                      ASSERT_EQ(fake_.user_zoom(1.0), 0);
                      ASSERT_TRUE(settle());
                  },
                  {}, zoom_keys_on),
              0);
    EXPECT_DOUBLE_EQ(kept(), 1.0);
    // A damaged file means 100 %.
    std::ofstream(zoom_file(), std::ios::binary | std::ios::trunc) << "{\"zoomLevel\": 2";
    puts = fake_.status().zoom_puts;
    navigations = fake_.status().navigations;
    EXPECT_EQ(run_shell(
                  [&](const shell::AppHandle&) {
                      ASSERT_TRUE(started());
                      EXPECT_EQ(fake_.status().zoom_puts, puts);
                      EXPECT_DOUBLE_EQ(fake_.status().zoom_factor, 1.0);
                      ASSERT_TRUE(settle());
                  },
                  {}, zoom_keys_on),
              0);
    std::filesystem::remove(zoom_file());
}

// The runtime holds the downloads a page starts without a click and asks through its own prompt
// before the second goes ahead (its download events tell nothing of a gesture; it knows it
// itself); the shell lets that prompt ask for the hosted origin's content only.
TEST_F(WebViewHost, ThePagesOwnDownloadsAreAskedAboutOnceAndOnlyForTheHostedOrigin) {
    const int code = run_shell([&](const shell::AppHandle&) {
        ASSERT_TRUE(wait_for_navigation());
        ASSERT_TRUE(settle());
        const auto base = fake_.downloads();
        const auto since = [&] {
            auto d = fake_.downloads();
            d.gone -= base.gone;
            d.refused -= base.refused;
            d.prompts -= base.prompts;
            return d;
        };
        const auto start = [&](const wchar_t* uri, int user, int times) {
            for (int i = 0; i < times; ++i) EXPECT_EQ(fake_.page_download(uri, user), 0);
            return settle();
        };
        const wchar_t* page = L"https://127.0.0.1:1/reports";
        // Twenty without a click: the first goes, the runtime asks before the second, the rest wait.
        ASSERT_TRUE(start(page, 0, 20));
        auto d = since();
        EXPECT_EQ(d.gone, 1);
        EXPECT_EQ(d.prompts, 1);
        EXPECT_EQ(d.prompt_open, 1);
        EXPECT_EQ(d.waiting, 19);
        ASSERT_EQ(fake_.answer_download_prompt(1), 0);
        ASSERT_TRUE(settle());
        EXPECT_EQ(since().gone, 20);
        // Allowed for the page: later ones ask nothing more; the user's own are never held.
        ASSERT_TRUE(start(page, 0, 3));
        ASSERT_TRUE(start(page, 1, 2));
        d = since();
        EXPECT_EQ(d.gone, 25);
        EXPECT_EQ(d.prompts, 1);

        // Another page is asked again; blocked, only its first and the user's go.
        EXPECT_EQ(fake_.navigation_starting(L"https://127.0.0.1:1/next", 1), 0);
        ASSERT_TRUE(start(L"https://127.0.0.1:1/next", 0, 3));
        EXPECT_EQ(since().prompts, 2);
        ASSERT_EQ(fake_.answer_download_prompt(0), 0);
        ASSERT_TRUE(settle());
        ASSERT_TRUE(start(L"https://127.0.0.1:1/next", 0, 1));
        ASSERT_TRUE(start(L"https://127.0.0.1:1/next", 1, 1));
        d = since();
        EXPECT_EQ(d.gone, 27);
        EXPECT_EQ(d.refused, 3);
        EXPECT_EQ(d.prompt_open, 0);

        // A frame of another site on a fresh page: its second download is refused without a prompt.
        EXPECT_EQ(fake_.navigation_starting(L"https://127.0.0.1:1/framed", 1), 0);
        ASSERT_TRUE(start(L"https://ads.example.com/frame.html", 0, 2));
        d = since();
        EXPECT_EQ(d.gone, 28);
        EXPECT_EQ(d.refused, 4);
        EXPECT_EQ(d.prompts, 2);
        EXPECT_EQ(d.prompt_open, 0);
    });
    EXPECT_EQ(code, 0);
}

}  // namespace
