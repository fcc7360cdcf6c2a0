// The link rule in the GTK window: the hosted origin stays, other web pages and mail links go
// to the system's handler (the one call the tests replace), other schemes are refused, and a
// popup of the page's own origin or with window features opens a secondary window with no
// bridge that closes with its opener.

#include <gtest/gtest.h>

#include "shell/gtk/gtk_test_app.hpp"
#include "shell/test_display.hpp"

namespace {

using namespace vantil;

class Links : public ::testing::Test {
  protected:
    void SetUp() override {
        foreign.put("page.html", "<!doctype html><title>foreign</title><p>elsewhere");
        foreign.start();
        hosted.put("index.html",
                   "<!doctype html><title>hosted</title>"
                   "<a id=foreign href=\"" +
                       foreign.url("/page.html") +
                       "\">foreign</a>"
                       "<a id=blank target=_blank href=\"" +
                       foreign.url("/page.html") +
                       "\">blank</a>"
                       "<a id=mail href=\"mailto:team@vantil-cloud.dev?subject=Hello\">mail</a>"
                       "<a id=blankmail target=_blank href=\"tel:+41441234567\">call</a>"
                       "<a id=file href=\"file:///etc/passwd\">file</a>"
                       "<a id=custom href=\"vscode://file/etc/passwd\">custom</a>"
                       "<a id=own href=\"/second.html\">own</a>");
        hosted.put("second.html", "<!doctype html><title>second</title>");
        hosted.put("popup.html", "<!doctype html><title>popup</title><p>same origin");
        hosted.start();
    }

    void run(const std::function<void(const shell::AppHandle&, WebKitWebView*)>& steps) {
        test::run_app(
            test::manifest_for(hosted.url("/index.html")), recording.options(), [&](const shell::AppHandle& app) {
                auto* view = shell::gtk::web_view_of(app, "main");
                ASSERT_TRUE(test::wait_until([&] {
                    return !webkit_web_view_is_loading(view) && test::view_uri(view) == hosted.url("/index.html");
                }));
                steps(app, view);
            });
    }

    static void click(WebKitWebView* view, const std::string& id) {
        EXPECT_EQ(test::run_js(view, "document.getElementById('" + id + "').click(); return 1;"), "1") << id;
    }

    // Waits for the system handler to be asked `count` times in all, then a little longer, so that a call too many
    // would show.
    bool opened(std::size_t count) {
        const bool reached = test::wait_until([&] { return recording.opened.size() >= count; }, 10);
        test::settle(300);
        return reached && recording.opened.size() == count;
    }

    test::WebServer hosted;
    test::WebServer foreign{false};
    test::RecordingOptions recording;
};

TEST_F(Links, TopLevelLinksLeaveForTheSystemOrAreRefusedAndTheAppStays) {
    run([&](const shell::AppHandle& app, WebKitWebView* view) {
        click(view, "foreign");
        ASSERT_TRUE(opened(1));
        EXPECT_EQ(recording.opened.back(), foreign.url("/page.html"));
        click(view, "mail");
        ASSERT_TRUE(opened(2));
        EXPECT_EQ(recording.opened.back(), "mailto:team@vantil-cloud.dev?subject=Hello");
        click(view, "file");
        click(view, "custom");
        EXPECT_TRUE(opened(2)) << recording.opened.back();
        EXPECT_EQ(test::view_uri(view), hosted.url("/index.html"));
        EXPECT_EQ(test::run_js(view, "return document.title;"), "\"hosted\"");
        EXPECT_TRUE(shell::gtk::secondary_views_of(app).empty());
        // The hosted origin itself stays in the window.
        click(view, "own");
        EXPECT_TRUE(test::wait_until([&] { return test::view_uri(view) == hosted.url("/second.html"); }));
        EXPECT_TRUE(opened(2));
    });
}

TEST_F(Links, NewWindowsForOtherPagesGoToTheSystemAndOtherSchemesNowhere) {
    run([&](const shell::AppHandle& app, WebKitWebView* view) {
        click(view, "blank");
        ASSERT_TRUE(opened(1));
        EXPECT_EQ(recording.opened.back(), foreign.url("/page.html"));
        EXPECT_EQ(test::run_js(view, "window.open('" + foreign.url("/page.html?from=open") + "'); return 1;"), "1");
        ASSERT_TRUE(opened(2));
        EXPECT_EQ(recording.opened.back(), foreign.url("/page.html?from=open"));
        click(view, "blankmail");
        ASSERT_TRUE(opened(3));
        EXPECT_EQ(recording.opened.back(), "tel:+41441234567");
        for (const char* refused :
             {"javascript:void(document.title=1)", "file:///etc/passwd", "vscode://file/x", "data:text/html,<p>hi"}) {
            EXPECT_EQ(test::run_js(view, std::string("window.open('") + refused + "'); return 1;"), "1");
        }
        EXPECT_TRUE(opened(3)) << recording.opened.back();
        EXPECT_TRUE(shell::gtk::secondary_views_of(app).empty());
        EXPECT_EQ(test::run_js(view, "return document.title;"), "\"hosted\"");
    });
}

TEST_F(Links, OwnAndFeaturedPopupsOpenASecondaryWindowWithoutBridgeThatClosesWithItsOpener) {
    run([&](const shell::AppHandle& app, WebKitWebView* view) {
        EXPECT_EQ(test::run_js(view, "window.open('/popup.html'); return 1;"), "1");
        ASSERT_TRUE(test::wait_until([&] { return shell::gtk::secondary_views_of(app).size() == 1; }));
        auto* popup = shell::gtk::secondary_views_of(app)[0];
        ASSERT_TRUE(test::wait_until(
            [&] { return test::view_uri(popup) == hosted.url("/popup.html") && !webkit_web_view_is_loading(popup); }));
        // Same session as the opener, and no way to the native side.
        EXPECT_EQ(test::run_js(popup, "return [typeof window.vantil, window.opener !== null];"),
                  R"(["undefined",true])");

        // A sign-in popup: another origin, asked for with a size.
        EXPECT_EQ(test::run_js(view, "window.open('" + foreign.url("/page.html") +
                                         "', 'signin', 'width=480,height=640'); return 1;"),
                  "1");
        ASSERT_TRUE(test::wait_until([&] { return shell::gtk::secondary_views_of(app).size() == 2; }));
        auto* signin = shell::gtk::secondary_views_of(app)[1];
        ASSERT_TRUE(test::wait_until([&] { return test::view_uri(signin) == foreign.url("/page.html"); }));
        EXPECT_TRUE(recording.opened.empty());
        EXPECT_EQ(test::run_js(signin, "return typeof window.vantil;"), "\"undefined\"");
        // The local origin, whose pages the bridge serves, never opens in a secondary window.
        EXPECT_EQ(test::run_js(view, "return window.open('vantil://localhost/') === null;"), "true");
        test::settle(300);
        EXPECT_EQ(shell::gtk::secondary_views_of(app).size(), 2u);

        // A popup's own window.close() closes it alone.
        test::run_js(signin, "window.close(); return 1;");
        ASSERT_TRUE(test::wait_until([&] { return shell::gtk::secondary_views_of(app).size() == 1; }));

        // Closing the main window closes the popup with it, and the application ends.
        auto* main_window = GTK_WIDGET(shell::gtk::window_of(app, "main"));
        GdkEvent* close = gdk_event_new(GDK_DELETE);
        close->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(main_window)));
        gtk_main_do_event(close);
        gdk_event_free(close);
        EXPECT_TRUE(test::wait_until([&] { return app.window_count() == 0; }));
        EXPECT_TRUE(shell::gtk::secondary_views_of(app).empty());
    });
}

// The menu as the web view would offer it for a link, after the window has had its say.
std::vector<WebKitContextMenuAction> offered_for_link(WebKitWebView* view, const std::string& link) {
    auto* menu = webkit_context_menu_new();
    for (const auto action :
         {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
          WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD}) {
        webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(action));
    }
    auto* hit =
        WEBKIT_HIT_TEST_RESULT(g_object_new(WEBKIT_TYPE_HIT_TEST_RESULT, "context", WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK,
                                            "link-uri", link.c_str(), nullptr));
    GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
    gboolean handled = FALSE;
    g_signal_emit_by_name(view, "context-menu", menu, event, hit, &handled);
    std::vector<WebKitContextMenuAction> actions;
    for (GList* i = webkit_context_menu_get_items(menu); i; i = i->next)
        actions.push_back(webkit_context_menu_item_get_stock_action(static_cast<WebKitContextMenuItem*>(i->data)));
    gdk_event_free(event);
    g_object_unref(hit);
    g_object_unref(menu);
    return actions;
}

TEST_F(Links, TheContextMenuOffersOnlyWhatTheRuleAllows) {
    run([&](const shell::AppHandle&, WebKitWebView* view) {
        using A = std::vector<WebKitContextMenuAction>;
        const A all = {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
                       WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
                       WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD};
        EXPECT_EQ(offered_for_link(view, hosted.url("/second.html")), all);
        EXPECT_EQ(offered_for_link(view, foreign.url("/page.html")), all);
        EXPECT_EQ(offered_for_link(view, "mailto:team@vantil-cloud.dev"),
                  (A{WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
                     WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD}));
        for (const char* refused : {"file:///etc/passwd", "vscode://file/etc/passwd"})
            EXPECT_EQ(offered_for_link(view, refused), A{WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD}) << refused;
        EXPECT_TRUE(recording.opened.empty());
    });
}

}  // namespace
