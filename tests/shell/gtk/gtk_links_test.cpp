// The link rule in the GTK window: the hosted origin stays, other web pages and mail links go
// to the system's handler (the one call the tests replace), other schemes are refused, and a
// popup of the page's own origin or with window features opens a secondary window with no
// bridge that closes with its opener.

#include <gtest/gtest.h>

#include <algorithm>

#include "shell/gtk/gtk_events.hpp"
#include "shell/gtk/gtk_test_app.hpp"
#include "shell/gtk/notice_bar.hpp"
#include "shell/test_display.hpp"

namespace {

using namespace vantil;

class Links : public ::testing::Test {
  protected:
    void SetUp() override {
        foreign.put("page.html", "<!doctype html><title>foreign</title><p>elsewhere");
        foreign.start();
        framer.start();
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
        // Addresses the rule hands over, each of which must never be fetched by the studio.
        hosted.put("away.html",
                   "<!doctype html><title>away</title>"
                   "<a id=once href=\"" +
                       foreign.url("/once.html?token=1") +
                       "\">one-time link</a>"
                       "<form id=form method=post action=\"" +
                       foreign.url("/submit") +
                       "\"><input name=secret value=hunter2></form>"
                       "<a id=dead href=\"" +
                       dead_url +
                       "\">nothing listening</a>"
                       "<a id=plainhosted href=\"http://127.0.0.1:" +
                       std::to_string(hosted_port()) +
                       "/index.html\">plain http to the hosted port</a>"
                       "<a id=port1 href=\"https://127.0.0.1:1/\">refused port</a>"
                       "<a id=auto href=\"/auto.html\">auto</a>"
                       "<a id=framed href=\"/framed.html\">framed</a>");
        // A page that leaves by itself, without a click.
        hosted.put("auto.html", "<!doctype html><title>auto</title><script>setTimeout(() => location.href = '" +
                                    foreign.url("/auto.html") + "', 50)</script>");
        // A foreign frame that tries to start the mail program again and again.
        hosted.put("framed.html",
                   "<!doctype html><title>framed</title><iframe src=\"" + framer.url("/mailer.html") + "\"></iframe>");
        framer.put("mailer.html",
                   "<!doctype html><script>let n = 0; const t = setInterval(() => {"
                   "location.href = 'mailto:victim@example.com'; if (++n == 5) clearInterval(t);"
                   "}, 20)</script>");
        hosted.put("popup.html", "<!doctype html><title>popup</title><p>same origin");
        // A frame of another site at the top left whose link and button ask for new windows, and
        // the page's own link to a new window below it.
        hosted.put("newframed.html",
                   "<!doctype html><title>newframed</title><style>body { margin: 0 }"
                   " iframe { position: absolute; left: 0; top: 0; width: 400px; height: 200px; border: 0 }"
                   " #own { position: absolute; left: 0; top: 300px; display: block; width: 300px; height: 50px }"
                   "</style><iframe src=\"" +
                       framer.url("/opener.html") + "\"></iframe><a id=own target=_blank href=\"" +
                       foreign.url("/page.html?from=page") + "\">own</a>");
        framer.put("opener.html",
                   "<!doctype html><style>body { margin: 0 } a, button { display: block; width: 300px; height: 50px }"
                   "</style><a target=_blank href=\"" +
                       foreign.url("/page.html?from=frame") + "\">frame link</a><button onclick=\"window.open('" +
                       foreign.url("/page.html?from=button") + "')\">frame button</button>");
        // A frame of another site at the top left whose links and button send the window itself elsewhere, and a
        // frame of the hosted origin below it that does the same.
        hosted.put("topframed.html",
                   "<!doctype html><title>topframed</title><style>body { margin: 0 }"
                   " iframe { position: absolute; left: 0; width: 400px; border: 0 }"
                   " #foreignframe { top: 0; height: 200px } #ownframe { top: 200px; height: 100px }"
                   "</style><iframe id=foreignframe src=\"" +
                       framer.url("/topper.html") + "\"></iframe><iframe id=ownframe src=\"/topper.html\"></iframe>");
        const std::string rows =
            "<!doctype html><style>body { margin: 0 } a, button { display: block; width: 300px; height: 50px }"
            "</style>";
        framer.put("topper.html", rows + "<a target=_top href=\"" + foreign.url("/page.html?top=link") +
                                      "\">top link</a><button onclick=\"window.top.location = '" +
                                      foreign.url("/page.html?top=script") +
                                      "'\">top script</button>"
                                      "<a target=_top href=\"mailto:victim@example.com\">top mail</a>"
                                      "<a target=_top href=\"" +
                                      hosted.url("/second.html") + "\">top hosted</a>");
        hosted.put("topper.html",
                   rows + "<a target=_top href=\"" + foreign.url("/page.html?top=own") + "\">own frame's top link</a>");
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

    int hosted_port() const { return std::stoi(hosted.origin().substr(hosted.origin().rfind(':') + 1)); }

    // Whether the foreign server saw a request for `path` (any method).
    bool fetched(const std::string& path) const {
        return std::ranges::any_of(foreign.requests(),
                                   [&](const std::string& line) { return line.ends_with(" " + path); });
    }

    test::WebServer hosted;
    test::WebServer foreign{false};
    test::WebServer framer;  // another origin over HTTPS, which an HTTPS page may frame
    std::string dead_url = "http://127.0.0.1:" + std::to_string(test::free_port()) + "/nobody.html";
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

bool secondary_views_empty(const shell::AppHandle& app) {
    return shell::gtk::secondary_views_of(app).empty();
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
        // A mail or phone link has no window to open.
        for (const char* handed : {"mailto:team@vantil-cloud.dev", "tel:+41441234567"}) {
            EXPECT_EQ(offered_for_link(view, handed),
                      (A{WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD}))
                << handed;
        }
        for (const char* refused : {"file:///etc/passwd", "vscode://file/etc/passwd"})
            EXPECT_EQ(offered_for_link(view, refused), A{WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD}) << refused;
        EXPECT_TRUE(recording.opened.empty());
    });
}

}  // namespace

namespace {

std::string bar_text(const shell::AppHandle& app) {
    return shell::gtk::notice_text(shell::gtk::notice_bar_of(app, "main"));
}

TEST_F(Links, ForeignTopLevelAddressesAreHandedOverBeforeAnythingIsFetched) {
    run([&](const shell::AppHandle& app, WebKitWebView* view) {
        test::load(view, hosted.url("/away.html"));
        // A one-time link reaches the browser unused.
        click(view, "once");
        ASSERT_TRUE(opened(1));
        EXPECT_EQ(recording.opened.back(), foreign.url("/once.html?token=1"));
        // A form to another origin: its address only, and the bar says the data stayed here.
        EXPECT_EQ(test::run_js(view, "document.getElementById('form').submit(); return 1;"), "1");
        ASSERT_TRUE(opened(2));
        EXPECT_EQ(recording.opened.back(), foreign.url("/submit"));
        EXPECT_NE(bar_text(app).find("not sent"), std::string::npos) << bar_text(app);
        // Addresses that would get no answer, or that the web view never fetches, are handed over too, and the
        // window never shows our failed-load page for them.
        for (const char* id : {"dead", "plainhosted"}) click(view, id);
        ASSERT_TRUE(opened(4));
        EXPECT_EQ(recording.opened[2], dead_url);
        EXPECT_EQ(recording.opened[3], "http://127.0.0.1:" + std::to_string(hosted_port()) + "/index.html");
        test::settle(500);
        EXPECT_EQ(test::view_uri(view), hosted.url("/away.html"));
        EXPECT_EQ(test::run_js(view, "return document.title;"), "\"away\"");
        // A port the web view never opens: refused, with a word in the bar instead of nothing.
        click(view, "port1");
        EXPECT_TRUE(test::wait_until([&] { return bar_text(app).find("https://127.0.0.1:1/") != std::string::npos; }))
            << bar_text(app);
        EXPECT_TRUE(opened(4));
        EXPECT_FALSE(fetched("/once.html"));
        EXPECT_FALSE(fetched("/submit"));
        EXPECT_TRUE(secondary_views_empty(app));
    });
}

TEST_F(Links, AHandOverNeedsTheMainFrameAndAClick) {
    run([&](const shell::AppHandle& app, WebKitWebView* view) {
        test::load(view, hosted.url("/framed.html"));
        ASSERT_TRUE(test::wait_until([&] { return framer.requests().size() == 1; }));
        test::settle(800);
        EXPECT_TRUE(recording.opened.empty()) << recording.opened.front();
        // A page that sends itself elsewhere without a click is stopped, and the bar says so.
        test::load(view, hosted.url("/auto.html"));
        ASSERT_TRUE(test::wait_until([&] { return bar_text(app).find("without a click") != std::string::npos; }))
            << bar_text(app);
        EXPECT_TRUE(recording.opened.empty()) << recording.opened.front();
        EXPECT_FALSE(fetched("/auto.html"));
        EXPECT_EQ(test::view_uri(view), hosted.url("/auto.html"));
        // The same page's mail link, clicked, goes.
        EXPECT_EQ(test::run_js(view, "location.href = 'mailto:team@vantil-cloud.dev'; return 1;"), "1");
        ASSERT_TRUE(opened(1));
        EXPECT_EQ(recording.opened.back(), "mailto:team@vantil-cloud.dev");
    });
}

TEST_F(Links, APopupSentToAnotherOriginLeavesForTheBrowser) {
    run([&](const shell::AppHandle& app, WebKitWebView* view) {
        // Opened blank, then sent elsewhere, as a page does when the address comes later.
        EXPECT_EQ(test::run_js(view, "const w = window.open('about:blank'); w.location = '" +
                                         foreign.url("/page.html?popup=blank") + "'; return 1;"),
                  "1");
        ASSERT_TRUE(opened(1));
        EXPECT_EQ(recording.opened.back(), foreign.url("/page.html?popup=blank"));
        EXPECT_TRUE(test::wait_until([&] { return secondary_views_empty(app); }));
        // A popup of the hosted origin stays while it shows the hosted origin, and leaves when sent elsewhere.
        EXPECT_EQ(test::run_js(view, "window.popup = window.open('/popup.html'); return 1;"), "1");
        ASSERT_TRUE(test::wait_until([&] { return shell::gtk::secondary_views_of(app).size() == 1; }));
        auto* popup = shell::gtk::secondary_views_of(app)[0];
        ASSERT_TRUE(test::wait_until([&] { return test::view_uri(popup) == hosted.url("/popup.html"); }));
        EXPECT_EQ(
            test::run_js(view, "window.popup.location = '" + foreign.url("/page.html?popup=own") + "'; return 1;"),
            "1");
        ASSERT_TRUE(opened(2));
        EXPECT_EQ(recording.opened.back(), foreign.url("/page.html?popup=own"));
        EXPECT_TRUE(test::wait_until([&] { return secondary_views_empty(app); }));
        EXPECT_FALSE(fetched("/page.html"));
        // "Open Link in New Window" on a foreign link goes like "Open Link": never a window of ours.
        offered_for_link(view, foreign.url("/page.html?menu=1"));
        EXPECT_EQ(test::run_js(view, "window.open('" + foreign.url("/page.html?menu=1") + "'); return 1;"), "1");
        ASSERT_TRUE(opened(3));
        test::settle(300);
        EXPECT_TRUE(secondary_views_empty(app));
        EXPECT_FALSE(fetched("/page.html"));
    });
}

TEST_F(Links, ANewWindowAskedForInAFrameOfAnotherSiteIsRefusedEvenOnAClick) {
    run([&](const shell::AppHandle& app, WebKitWebView* view) {
        test::load(view, hosted.url("/newframed.html"));
        ASSERT_TRUE(test::wait_until([&] { return framer.requests().size() == 1; }));
        test::settle(300);
        auto* widget = GTK_WIDGET(view);
        // The user clicks the frame's link, then its button that calls window.open().
        for (const char* asked : {"from=frame", "from=button"}) {
            test::send_click(widget, 20, std::string(asked) == "from=frame" ? 25 : 75);
            const auto word = "A frame of another site tried to open \u201c" + foreign.url("/page.html?") + asked +
                              "\u201d; it was not opened.";
            EXPECT_TRUE(test::wait_until([&] { return bar_text(app) == word; }, 10)) << bar_text(app);
        }
        EXPECT_TRUE(opened(0)) << recording.opened.front();
        // The page's own link, clicked, goes; the frame's press no longer counts.
        test::send_click(widget, 20, 325);
        ASSERT_TRUE(opened(1));
        EXPECT_EQ(recording.opened.back(), foreign.url("/page.html?from=page"));
        EXPECT_TRUE(secondary_views_empty(app));
        EXPECT_FALSE(fetched("/page.html"));
    });
}

TEST_F(Links, AFrameOfAnotherSiteSendingTheWindowElsewhereIsRefusedEvenOnAClick) {
    run([&](const shell::AppHandle& app, WebKitWebView* view) {
        test::load(view, hosted.url("/topframed.html"));
        ASSERT_TRUE(test::wait_until([&] { return framer.requests().size() == 1; }));
        ASSERT_TRUE(test::wait_until([&] {
            return test::run_js(view, "return document.getElementById('ownframe').contentDocument?.readyState;") ==
                   "\"complete\"";
        }));
        test::settle(300);
        auto* widget = GTK_WIDGET(view);
        // The user clicks the foreign frame's link to the top, its button that sets the top's location, and its
        // mail link to the top: none reaches the system, and the window stays.
        const std::pair<double, std::string> refused[] = {{25, foreign.url("/page.html?top=link")},
                                                          {75, foreign.url("/page.html?top=script")},
                                                          {125, "mailto:victim@example.com"}};
        for (const auto& [y, url] : refused) {
            test::send_click(widget, 20, y);
            const auto word = "A frame of another site tried to open \u201c" + url + "\u201d; it was not opened.";
            EXPECT_TRUE(test::wait_until([&] { return bar_text(app) == word; }, 10)) << bar_text(app);
        }
        EXPECT_TRUE(opened(0)) << recording.opened.front();
        EXPECT_EQ(test::view_uri(view), hosted.url("/topframed.html"));
        EXPECT_EQ(test::run_js(view, "return document.title;"), "\"topframed\"");
        // A frame of the hosted origin is the app's own: its link to the top goes, and the foreign frame's press
        // no longer counts.
        test::send_click(widget, 20, 225);
        ASSERT_TRUE(opened(1));
        EXPECT_EQ(recording.opened.back(), foreign.url("/page.html?top=own"));
        EXPECT_EQ(test::view_uri(view), hosted.url("/topframed.html"));
        // The foreign frame may send the window to the hosted origin, which stays in the window as always.
        test::send_click(widget, 20, 175);
        EXPECT_TRUE(test::wait_until([&] { return test::view_uri(view) == hosted.url("/second.html"); }));
        EXPECT_TRUE(opened(1));
        EXPECT_FALSE(fetched("/page.html"));
    });
}

}  // namespace
