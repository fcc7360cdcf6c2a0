// The window around the hosted page: our page for a failed start that recovers by itself,
// reload and history keys, the page's question before closing, and the permission prompt.

#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/gtk/find_bar.hpp"
#include "shell/gtk/gtk_events.hpp"
#include "shell/gtk/gtk_test_app.hpp"
#include "shell/test_display.hpp"

namespace {

using namespace vantil;
using test::send_key;
using test::TestUserFolders;

// What our failure page shows, or "" when the page is not ours.
std::string failure_kind(WebKitWebView* view) {
    // run_js gives results back as JSON, so a string arrives with its quotes: kind 0 comes as "0"
    // in quotes, three characters, and leaves here as the bare 0. A page that is not ours yields a
    // pair of quotes and leaves as the empty string.
    const auto text =
        test::run_js(view, "const m = document.getElementById('vantil-load-failure'); return m ? m.dataset.kind : '';");
    // The length is checked first because substr(1) on an empty string throws std::out_of_range.
    return text.size() >= 2 ? text.substr(1, text.size() - 2) : text;
}

// The text keeps its JSON quotes, so callers search in it with find or print it with a failed
// check; they do not compare it whole.
std::string page_text(WebKitWebView* view) {
    return test::run_js(view, "return document.body.innerText;");
}

// Sends the delete event that a window manager sends when the user closes a window, so the
// window's own close handling runs, the page's question included. Destroying the widget directly
// would skip that question.
void close_window(GtkWindow* window) {
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    // gdk_event_free releases the event's window, so the event needs a reference of its own;
    // without it the widget would lose one it still relies on.
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window))));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

// Lines must match in full. The cast is there because std::ranges::count returns a signed number,
// while callers compare with unsigned ones such as 1u.
std::size_t count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::ranges::count(lines, line));
}

// The address is taken from the server before it listens, so the first load fails to connect. The
// test then waits through one failed retry, starts the server and presses nothing: only the page's
// own retry can bring the app up.
TEST(FailedStart, AnOriginDownAtStartShowsOurPageAndRecoversByItself) {
    test::WebServer hosted;  // not started yet
    hosted.put("index.html", "<!doctype html><title>hosted</title><p>the app");
    test::RecordingOptions recording;
    test::run_app(test::manifest_for(hosted.url("/index.html")), recording.options(), [&](const shell::AppHandle& app) {
        auto* view = shell::gtk::web_view_of(app, "main");
        // The kinds these tests expect are 0 for no connection, 1 for a refused certificate, 2 for
        // an error status from the server and 3 for a page process that ended.
        ASSERT_TRUE(test::wait_until([&] { return failure_kind(view) == "0"; })) << page_text(view);
        EXPECT_NE(page_text(view).find("No connection"), std::string::npos) << page_text(view);
        // Our page is shown under the app's own address, so the view still names the page that is
        // to be retried.
        EXPECT_EQ(test::view_uri(view), hosted.url("/index.html"));
        // It keeps trying while it stays open; the second failure waits longer.
        ASSERT_TRUE(test::wait_until([&] {
            // The server must stay down until this text appears, or the first retry would succeed
            // and the longer delay would never be seen.
            return test::run_js(view, "return document.getElementById('next').textContent;").find("2 seconds") !=
                   std::string::npos;
        }));
        hosted.start();
        ASSERT_TRUE(test::wait_until([&] { return test::run_js(view, "return document.title;") == "\"hosted\""; }, 15));
        EXPECT_EQ(test::view_uri(view), hosted.url("/index.html"));
        // Neither the failures nor the recovery handed the address to the system to open.
        EXPECT_TRUE(recording.opened.empty());
    });
}

// The web view's page processes this test process started, by their ids.
std::vector<pid_t> web_processes() {
    // Each /proc/PID/stat begins with the id, the name in brackets, the state and the parent's id.
    // From "4242 (WebKitWebProces) S 4100" the brackets are found at 5 and 21, the name is the 15
    // characters between them, and reading from 23 gives state S and parent 4100.
    std::vector<pid_t> found;
    for (const auto& dir : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(dir.path() / "stat");
        std::string line;
        // Entries without a readable stat file are passed over, as is a process that ended while
        // the folder was being walked.
        if (!std::getline(stat, line)) continue;
        // The last closing bracket is taken because a process name may itself contain brackets or
        // spaces, which would upset a plain split at spaces.
        const auto close = line.rfind(')');
        const auto open = line.find('(');
        if (close == std::string::npos || open == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        // Linux cuts the name in stat to 15 characters, so WebKitWebProcess loses its last letter.
        // The parent check also keeps the stoi below from failing: /proc/self and
        // /proc/thread-self describe this process, whose parent is another one, so their names
        // never reach it.
        if (parent == getpid() && line.substr(open + 1, close - open - 1).starts_with("WebKitWebProces"))
            found.push_back(static_cast<pid_t>(std::stoi(dir.path().filename().string())));
    }
    return found;
}

// Covers a page that had loaded well and then lost its process from outside. The server stays up
// throughout, so the app must return without any help.
TEST(FailedStart, APageWhoseProcessWasKilledShowsOurPageAndComesBackByItself) {
    test::WebServer hosted;
    hosted.put("index.html", "<!doctype html><title>hosted</title><p>the app");
    hosted.start();
    test::RecordingOptions recording;
    test::run_app(test::manifest_for(hosted.url("/index.html")), recording.options(), [&](const shell::AppHandle& app) {
        auto* view = shell::gtk::web_view_of(app, "main");
        ASSERT_TRUE(test::wait_until([&] { return test::run_js(view, "return document.title;") == "\"hosted\""; }));
        const auto loads = [&] { return count(hosted.requests(), "GET /index.html"); };
        // Counted before the kill, so that a higher number at the end proves the page was asked
        // for again from the server.
        const auto before = loads();
        const auto processes = web_processes();
        // With no process found nothing would be killed, and the wait for kind 3 would run out
        // without showing why.
        ASSERT_FALSE(processes.empty());
        // SIGKILL cannot be caught, so the process has no chance to tell the view anything before
        // it ends.
        for (const pid_t pid : processes) kill(pid, SIGKILL);
        ASSERT_TRUE(test::wait_until([&] { return failure_kind(view) == "3"; })) << page_text(view);
        EXPECT_NE(page_text(view).find("The page stopped"), std::string::npos) << page_text(view);
        ASSERT_TRUE(test::wait_until([&] { return test::run_js(view, "return document.title;") == "\"hosted\""; }, 15));
        EXPECT_GT(loads(), before);
        EXPECT_EQ(test::view_uri(view), hosted.url("/index.html"));
    });
}

// One server set to answer 503 serves both halves. With the system's trust the connection is
// refused before any HTTP answer, giving kind 1; with the recording options the certificate
// passes, the 503 is read and the kind is 2.
TEST(FailedStart, ARefusedCertificateAndAServerErrorSayWhatFailedAndOfferOnlyRetry) {
    test::WebServer hosted;
    hosted.put("index.html", "<!doctype html><title>hosted</title><p>the app");
    hosted.put("index.html.status", "503");
    hosted.start();
    // The product's trust: the throwaway CA is not among the system's.
    shell::ShellOptions untrusting;
    // Answers true without opening anything, so this run cannot launch a program on the machine
    // running the test.
    untrusting.open_in_system = [](const std::string&) { return true; };
    test::run_app(test::manifest_for(hosted.url("/index.html")), untrusting, [&](const shell::AppHandle& app) {
        auto* view = shell::gtk::web_view_of(app, "main");
        ASSERT_TRUE(test::wait_until([&] { return failure_kind(view) == "1"; })) << page_text(view);
        EXPECT_NE(page_text(view).find("certificate is not valid"), std::string::npos);
        // Lists every button, link and input on the page. Comparing the whole list, not just
        // looking for Retry, is what shows that there is no way past the refused certificate.
        EXPECT_EQ(test::run_js(view,
                               "return [...document.querySelectorAll('button, a, input')].map(e => "
                               "e.textContent);"),
                  R"(["Retry"])");
    });
    test::RecordingOptions recording;
    test::run_app(test::manifest_for(hosted.url("/index.html")), recording.options(), [&](const shell::AppHandle& app) {
        auto* view = shell::gtk::web_view_of(app, "main");
        ASSERT_TRUE(test::wait_until([&] { return failure_kind(view) == "2"; })) << page_text(view);
        EXPECT_NE(page_text(view).find("answered with the error 503"), std::string::npos);
        // Retry, pressed once the server is back, opens the app.
        hosted.remove("index.html.status");
        EXPECT_EQ(test::run_js(view, "document.getElementById('retry').click(); return 1;"), "1");
        ASSERT_TRUE(test::wait_until([&] { return test::run_js(view, "return document.title;") == "\"hosted\""; }));
    });
}

// Each test gets its own server and recording. The first page links to the second through the id
// "next", which gives the history keys somewhere to go and the find bar a word to find. A test may
// call run more than once, each call being a new start of the app against the same server.
class WindowKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        hosted.put("index.html", "<!doctype html><title>first</title><a id=next href=/second.html>next</a>");
        hosted.put("second.html", "<!doctype html><title>second</title>");
        hosted.start();
    }
    // `zoom_keys`: the manifest's zoom keys on, which the product's manifest leaves off.
    void run(const std::function<void(const shell::AppHandle&, WebKitWebView*, GtkWindow*)>& steps,
             bool zoom_keys = false) {
        // The change is made to the manifest's first window, so the manifest must hold at least
        // one.
        test::run_main_window(hosted.url("/index.html"), recording.options(), steps,
                              [zoom_keys](manifest::AppManifest& m) { m.windows[0].zoom_hotkeys_enabled = zoom_keys; });
    }
    test::WebServer hosted;
    test::RecordingOptions recording;
};

// The first run goes 1.0, 1.1, 1.25, back to 1.0, 0.9, 1.0 by the wheel, then 1.1 and 1.25, where
// it ends. The second run sends no key and must start at 1.25.
TEST_F(WindowKeys, ZoomKeysAndTheWheelZoomAndTheLevelIsKeptAcrossRestarts) {
    // A level stored by an earlier run would break the first check, which expects 1.0. Removing a
    // file that does not exist is not an error.
    std::filesystem::remove(TestUserFolders::data() / "vantil-studio" / "zoom.json");
    run(
        [&](const shell::AppHandle&, WebKitWebView* view, GtkWindow* window) {
            EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), 1.0);
            send_key(window, GDK_KEY_plus, GDK_CONTROL_MASK);
            EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), 1.1);
            // The equal key enlarges too, since on many keyboards plus is Shift and that same key.
            send_key(window, GDK_KEY_equal, GDK_CONTROL_MASK);
            EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), 1.25);
            send_key(window, GDK_KEY_0, GDK_CONTROL_MASK);
            EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), 1.0);
            send_key(window, GDK_KEY_minus, GDK_CONTROL_MASK);
            EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), 0.9);
            // Ctrl and the wheel up: one step larger.
            GdkEvent* wheel = gdk_event_new(GDK_SCROLL);
            // As in close_window, freeing the event releases this window, so it takes its own
            // reference.
            wheel->scroll.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(view))));
            wheel->scroll.direction = GDK_SCROLL_UP;
            wheel->scroll.state = GDK_CONTROL_MASK;
            // An event built by hand carries no device; GTK expects one on pointer events, so the
            // seat's pointer is set.
            gdk_event_set_device(wheel, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
            gtk_widget_event(GTK_WIDGET(view), wheel);
            gdk_event_free(wheel);
            EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), 1.0);
            send_key(window, GDK_KEY_plus, GDK_CONTROL_MASK);
            send_key(window, GDK_KEY_plus, GDK_CONTROL_MASK);
            // The run must end away from 1.0, or the next start could not tell a remembered level
            // from the default.
            EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), 1.25);
        },
        true);
    // The next start opens the page at the level the user chose.
    run([&](const shell::AppHandle&, WebKitWebView* view,
            GtkWindow*) { EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), 1.25); },
        true);
    // Leaves no stored level behind for whatever runs next with the same data folder.
    std::filesystem::remove(TestUserFolders::data() / "vantil-studio" / "zoom.json");
}

// The id of the paragraph the page's selection is in: the match the find bar went to.
std::string selected_paragraph(WebKitWebView* view) {
    // The selection's anchor is a text node, so its parent element is the paragraph. The id comes
    // back in JSON quotes, and as an empty pair of quotes when nothing is selected.
    return test::run_js(view,
                        "const s = window.getSelection(); return s.rangeCount ? "
                        "s.anchorNode.parentElement.id : '';");
}

TEST_F(WindowKeys, CtrlFOpensAFindBarThatFindsInThePageAndEscapeClosesIt) {
    // "apple" occurs in one, three and four, the last with a capital, and not in two. Three
    // matches therefore show that case is ignored, and a step from one to three shows that two is
    // passed over.
    hosted.put("find.html",
               "<!doctype html><title>find</title><p id=one>an apple</p><p id=two>no fruit</p>"
               "<p id=three>apple pie</p><p id=four>Apple</p>");
    run([&](const shell::AppHandle& app, WebKitWebView* view, GtkWindow* window) {
        auto* bar = shell::gtk::find_bar_of(app, "main");
        ASSERT_NE(bar, nullptr);
        // The bar exists from the start and is merely hidden, so its visibility is what tells open
        // from closed.
        EXPECT_FALSE(gtk_widget_get_visible(bar));
        send_key(window, GDK_KEY_f, GDK_CONTROL_MASK);
        ASSERT_TRUE(gtk_widget_get_visible(bar));
        auto* focus = gtk_window_get_focus(window);
        ASSERT_TRUE(focus && GTK_IS_SEARCH_ENTRY(focus));
        // Filled by the view's own find controller, so this first search is checked by what WebKit
        // found, apart from what the bar displays.
        guint found = 0;
        g_signal_connect(
            webkit_web_view_get_find_controller(view), "found-text",
            G_CALLBACK(+[](WebKitFindController*, guint count, gpointer d) { *static_cast<guint*>(d) = count; }),
            &found);
        // The page has the word in small letters, as its link's text, so a count above zero means
        // case was ignored.
        gtk_entry_set_text(GTK_ENTRY(focus), "NEXT");
        EXPECT_TRUE(test::wait_until([&] { return found > 0; }, 5));
        send_key(window, GDK_KEY_Escape, GdkModifierType(0));
        EXPECT_FALSE(gtk_widget_get_visible(bar));

        // Matches counted, Enter and Shift+Enter step through them, and Escape gives the page
        // the keyboard back.
        test::load(view, hosted.url("/find.html"));
        send_key(window, GDK_KEY_f, GDK_CONTROL_MASK);
        auto* entry = shell::gtk::find_bar_entry(bar);
        EXPECT_EQ(gtk_window_get_focus(window), GTK_WIDGET(entry));

        gtk_entry_set_text(entry, "apple");
        ASSERT_TRUE(test::wait_until([&] { return shell::gtk::find_bar_status(bar) == "3 matches"; }, 5))
            << shell::gtk::find_bar_status(bar);
        // Typing alone already goes to the first match, before Enter is pressed.
        EXPECT_EQ(selected_paragraph(view), "\"one\"");
        // Keys typed in the bar reach the bar, not the window's other keys or the page.
        send_key(window, GDK_KEY_Return, GdkModifierType(0));
        // The page moves its selection in its own process, so each step is waited for. Enter goes
        // from one to three to four, and Shift+Enter returns to three.
        EXPECT_TRUE(test::wait_until([&] { return selected_paragraph(view) == "\"three\""; }, 5));
        send_key(window, GDK_KEY_Return, GdkModifierType(0));
        EXPECT_TRUE(test::wait_until([&] { return selected_paragraph(view) == "\"four\""; }, 5));
        send_key(window, GDK_KEY_Return, GDK_SHIFT_MASK);
        EXPECT_TRUE(test::wait_until([&] { return selected_paragraph(view) == "\"three\""; }, 5));

        gtk_entry_set_text(entry, "banana");
        EXPECT_TRUE(test::wait_until([&] { return shell::gtk::find_bar_status(bar) == "No matches"; }, 5))
            << shell::gtk::find_bar_status(bar);

        send_key(window, GDK_KEY_Escape, GdkModifierType(0));
        EXPECT_FALSE(gtk_widget_get_visible(bar));
        // Focus must be back on the view, or the user's next keys would go to a hidden entry.
        EXPECT_EQ(gtk_window_get_focus(window), GTK_WIDGET(view));
        // Opened again, it finds as before.
        send_key(window, GDK_KEY_f, GDK_CONTROL_MASK);
        // Only paragraph two has this word, so the check covers the singular "1 match" and a
        // search that starts afresh after the bar was closed.
        gtk_entry_set_text(entry, "fruit");
        EXPECT_TRUE(test::wait_until([&] { return shell::gtk::find_bar_status(bar) == "1 match"; }, 5));
        EXPECT_EQ(selected_paragraph(view), "\"two\"");
    });
}

// Which language is chosen depends on the machine, so only a non-empty list is required. The list
// ends with a null pointer, so a null first entry would mean no language at all. It belongs to the
// context and is not freed here.
TEST(SpellChecking, IsOnInTheUsersLanguage) {
    test::WebServer hosted;
    hosted.put("index.html", "<!doctype html><title>hosted</title>");
    hosted.start();
    test::RecordingOptions recording;
    test::run_app(test::manifest_for(hosted.url("/index.html")), recording.options(), [&](const shell::AppHandle& app) {
        auto* view = shell::gtk::web_view_of(app, "main");
        auto* context = webkit_web_view_get_context(view);
        EXPECT_TRUE(webkit_web_context_get_spell_checking_enabled(context));
        const gchar* const* languages = webkit_web_context_get_spell_checking_languages(context);
        ASSERT_NE(languages, nullptr);
        ASSERT_NE(languages[0], nullptr);
    });
}

// Requests are counted as absolute numbers: 1 after the start, 2 after F5, 3 after Ctrl+R, and
// still 3 after the keys that must not reload.
TEST_F(WindowKeys, F5AndCtrlRReload) {
    run([&](const shell::AppHandle&, WebKitWebView* view, GtkWindow* window) {
        const auto loads = [&] { return count(hosted.requests(), "GET /index.html"); };
        ASSERT_EQ(loads(), 1u);
        // A variable on the window object lives as long as its document. Its loss shows that the
        // page was really replaced, which a second request alone would not.
        test::run_js(view, "window.marker = 1; return 1;");
        send_key(window, GDK_KEY_F5, GdkModifierType(0));
        ASSERT_TRUE(test::wait_until([&] { return loads() == 2; }));
        ASSERT_TRUE(
            test::wait_until([&] { return test::run_js(view, "return typeof window.marker;") == "\"undefined\""; }));
        send_key(window, GDK_KEY_r, GDK_CONTROL_MASK);
        ASSERT_TRUE(test::wait_until([&] { return loads() == 3; }));
        // Plain R and Alt+F5 are the page's.
        send_key(window, GDK_KEY_r, GdkModifierType(0));
        send_key(window, GDK_KEY_F5, GDK_MOD1_MASK);
        // There is no event to wait for when nothing should happen, so a wrong reload is given
        // time to reach the server before the count is read.
        test::settle(500);
        EXPECT_EQ(loads(), 3u);
    });
}

TEST_F(WindowKeys, AltLeftAndTheMouseBackButtonGoBack) {
    run([&](const shell::AppHandle&, WebKitWebView* view, GtkWindow* window) {
        // Waits for the address and for the end of loading together; with the address alone, the
        // next key could arrive while the page is still being loaded.
        const auto at = [&](const std::string& path) {
            return test::wait_until(
                [&] { return test::view_uri(view) == hosted.url(path) && !webkit_web_view_is_loading(view); });
        };
        test::run_js(view, "document.getElementById('next').click(); return 1;");
        ASSERT_TRUE(at("/second.html"));
        send_key(window, GDK_KEY_Left, GDK_MOD1_MASK);
        ASSERT_TRUE(at("/index.html"));
        send_key(window, GDK_KEY_Right, GDK_MOD1_MASK);
        ASSERT_TRUE(at("/second.html"));
        // GDK numbers the side buttons of a mouse 8 for back and 9 for forward.
        test::send_button(GTK_WIDGET(view), 8);
        ASSERT_TRUE(at("/index.html"));
        test::send_button(GTK_WIDGET(view), 9);
        ASSERT_TRUE(at("/second.html"));
    });
}

// The window is closed twice. The first time the question is answered with stay and the window
// must remain; the second time with leave and it must go.
TEST(CloseWindow, APageWithUnsavedWorkIsAskedFirst) {
    test::WebServer hosted;
    hosted.put("index.html",
               "<!doctype html><title>editor</title><script>"
               "addEventListener('beforeunload', (e) => { e.preventDefault(); e.returnValue = 'unsaved'; });"
               "</script><p>unsaved work");
    hosted.start();
    test::RecordingOptions recording;
    test::run_app(test::manifest_for(hosted.url("/index.html")), recording.options(), [&](const shell::AppHandle& app) {
        auto* view = shell::gtk::web_view_of(app, "main");
        ASSERT_TRUE(test::wait_until(
            [&] { return !webkit_web_view_is_loading(view) && test::view_uri(view) == hosted.url("/index.html"); }));
        // The page asks only after the user has done something in it.
        test::run_js(view, "document.body.click(); return 1;");
        // Shared with the signal handler by address. The handler reads `leave` at the moment of
        // each question, so changing it between the two closes changes the next answer.
        struct Seen {
            int questions = 0;
            bool leave = false;
        } seen;
        g_signal_connect(
            view, "script-dialog", G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog* dialog, gpointer d) -> gboolean {
                auto* s = static_cast<Seen*>(d);
                // Returning FALSE leaves other script dialogs to their usual handling. Returning
                // TRUE below marks the question as answered, so no real dialog waits for a user.
                if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
                    return FALSE;
                ++s->questions;
                webkit_script_dialog_confirm_set_confirmed(dialog, s->leave);
                return TRUE;
            }),
            &seen);
        auto* window = shell::gtk::window_of(app, "main");
        close_window(window);
        ASSERT_TRUE(test::wait_until([&] { return seen.questions == 1; }));
        // The answer is given before the window would go, so a window that closes wrongly needs
        // this time to show it.
        test::settle(300);
        EXPECT_EQ(app.window_count(), 1u) << "the user chose to stay";
        seen.leave = true;
        close_window(window);
        ASSERT_TRUE(test::wait_until([&] { return app.window_count() == 0; }));
        // Two in all: choosing to stay is not remembered, and the second close asks again.
        EXPECT_EQ(seen.questions, 2);
    });
}

// The page would ask before closing, but its process has ended and no answer can come. The window
// must close without waiting for one.
TEST(CloseWindow, APageWhoseProcessIsGoneDoesNotHoldTheWindow) {
    test::WebServer hosted;
    hosted.put("index.html",
               "<!doctype html><title>editor</title><script>"
               "addEventListener('beforeunload', (e) => { e.preventDefault(); e.returnValue = 'x'; });"
               "</script>");
    hosted.start();
    test::RecordingOptions recording;
    test::run_app(test::manifest_for(hosted.url("/index.html")), recording.options(), [&](const shell::AppHandle& app) {
        auto* view = shell::gtk::web_view_of(app, "main");
        ASSERT_TRUE(test::wait_until(
            [&] { return !webkit_web_view_is_loading(view) && test::view_uri(view) == hosted.url("/index.html"); }));
        bool terminated = false;
        g_signal_connect(view, "web-process-terminated",
                         G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer d) {
                             *static_cast<bool*>(d) = true;
                         }),
                         &terminated);
        webkit_web_view_terminate_web_process(view);
        // The view must have learned of the end before the window is closed, or the close could
        // still meet a living page.
        ASSERT_TRUE(test::wait_until([&] { return terminated; }));
        close_window(shell::gtk::window_of(app, "main"));
        EXPECT_TRUE(test::wait_until([&] { return app.window_count() == 0; }, 5));
    });
}

TEST(Permissions, ANotificationRequestAsksOnceNamingTheOriginAndIsRemembered) {
    test::WebServer hosted;
    hosted.put("index.html", "<!doctype html><title>hosted</title>");
    hosted.start();
    test::RecordingOptions recording;
    // Each call is a whole run of the app, so what the second call finds must have been kept on
    // disk. If a check inside the run fails, the result stays empty and the comparison with
    // "granted" fails as well.
    const auto request = [&](const std::function<void(WebKitWebView*)>& answer) {
        std::string result;
        test::run_app(
            test::manifest_for(hosted.url("/index.html")), recording.options(), [&](const shell::AppHandle& app) {
                auto* view = shell::gtk::web_view_of(app, "main");
                ASSERT_TRUE(test::wait_until([&] {
                    return !webkit_web_view_is_loading(view) && test::view_uri(view) == hosted.url("/index.html");
                }));
                // The callback writes here through a pointer, so the wait for `done` has to come
                // before this goes out of scope.
                struct Pending {
                    bool done = false;
                    std::string text;
                } pending;
                // Started without waiting for its result, because the script's promise settles
                // only once the prompt is answered, which `answer` does after this call returns.
                // The -1 says that the script ends at its null character.
                webkit_web_view_call_async_javascript_function(
                    view, "return await Notification.requestPermission();", -1, nullptr, nullptr, nullptr, nullptr,
                    +[](GObject* source, GAsyncResult* res, gpointer d) {
                        auto* p = static_cast<Pending*>(d);
                        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                                                res, nullptr);
                        // The value is null when the script failed. The text then stays empty but
                        // `done` is still set, so the test fails on the result and not by running
                        // out of time.
                        if (value) {
                            char* s = jsc_value_to_string(value);
                            p->text = s ? s : "";
                            g_free(s);
                            g_object_unref(value);
                        }
                        p->done = true;
                    },
                    &pending);
                answer(view);
                ASSERT_TRUE(test::wait_until([&] { return pending.done; }));
                result = pending.text;
            });
        return result;
    };
    // First run: the prompt names the origin; the user allows.
    EXPECT_EQ(request([&](WebKitWebView*) {
                  GtkWidget* prompt = nullptr;
                  ASSERT_TRUE(test::wait_until([&] { return (prompt = test::find_prompt()) != nullptr; }));
                  EXPECT_EQ(test::prompt_text(prompt), "Allow " + hosted.origin() + " to show notifications?");
                  gtk_dialog_response(GTK_DIALOG(prompt), GTK_RESPONSE_ACCEPT);
              }),
              "granted");
    EXPECT_TRUE(std::filesystem::exists(TestUserFolders::data() / "vantil-studio" / "permissions.json"));
    // Next run: remembered, no prompt.
    EXPECT_EQ(request([&](WebKitWebView*) {
                  // A prompt that should not appear is given time to appear before its absence is
                  // checked.
                  test::settle(300);
                  EXPECT_EQ(test::find_prompt(), nullptr);
              }),
              "granted");
}

TEST(Permissions, ARequestIsJudgedByTheFrameThatAsks) {
    test::WebServer hosted;
    test::WebServer framed;  // another origin
    // Error code 1 is the refusal of permission. Any other error, such as no position found or the
    // 3000 ms running out, means the request got past the permission, so it counts as allowed even
    // on a machine that cannot tell where it is.
    const std::string ask =
        "new Promise((done) => navigator.geolocation.getCurrentPosition(() => done('position'),"
        " (e) => done(e.code === 1 ? 'denied' : 'allowed'), {timeout: 3000}))";
    hosted.put("index.html", "<!doctype html><title>hosted</title>");
    // The allow attribute passes geolocation on to the frame. Without it the browser's own policy
    // would refuse a frame of another origin, and "denied" would say nothing about the window's
    // judgement.
    hosted.put("framed.html",
               "<!doctype html><title>framed</title><script>window.results = [];"
               "addEventListener('message', (e) => window.results.push(e.data));</script>"
               "<iframe allow=\"geolocation\" src=\"" +
                   framed.url("/asker.html") + "\"></iframe>");
    framed.put("asker.html", "<!doctype html><script>(" + ask + ").then((r) => parent.postMessage(r, '*'));</script>");
    hosted.start();
    framed.start();
    // The hosted origin was allowed before; that answer is its own, never its frames'.
    const auto folder = TestUserFolders::data() / "vantil-studio";
    std::filesystem::create_directories(folder);
    // Written before the app starts and in place of the whole file, so this one answer, location
    // allowed for the hosted origin, is all the app finds.
    std::ofstream(folder / "permissions.json") << nlohmann::json{{hosted.origin(), {{"location", true}}}}.dump();
    test::RecordingOptions recording;
    test::run_app(test::manifest_for(hosted.url("/index.html")), recording.options(), [&](const shell::AppHandle& app) {
        auto* view = shell::gtk::web_view_of(app, "main");
        ASSERT_TRUE(test::wait_until([&] { return test::run_js(view, "return document.title;") == "\"hosted\""; }));
        // The hosted page itself gets what it was allowed.
        EXPECT_EQ(test::run_js(view, "return await " + ask + ";"), "\"allowed\"");
        test::load(view, hosted.url("/framed.html"));
        ASSERT_TRUE(test::wait_until([&] { return test::run_js(view, "return window.results.length;") == "1"; }));
        EXPECT_EQ(test::run_js(view, "return window.results;"), R"(["denied"])");
        // The frame is refused outright: the user is not asked, and the hosted origin's answer is
        // not lent to it.
        EXPECT_EQ(test::find_prompt(), nullptr);
        (void)app;
    });
    // Removed so that the stored answer does not decide requests in later runs.
    std::filesystem::remove(folder / "permissions.json");
}

}  // namespace
