// What a user of the app all day relies on: zoom from the keys and the wheel, kept across
// restarts, and spell-checking in the user's language (the find bar's test is with the other
// window keys').

#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/gtk/gtk_events.hpp"
#include "shell/gtk/gtk_test_app.hpp"
#include "shell/gtk/spell_checking.hpp"
#include "shell/test_display.hpp"

namespace {

using namespace vantil;
using test::send_key;
using test::TestUserFolders;

std::filesystem::path zoom_file() {
    return TestUserFolders::data() / "vantil-studio" / "zoom.json";
}

class DailyUse : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::remove(zoom_file());
        hosted.put("index.html",
                   "<!doctype html><title>app</title><body style='height:5000px'>"
                   "<p id=one>an apple</p><p id=two>no fruit</p><p id=three>apple pie</p><p id=four>Apple</p>"
                   "<textarea id=notes></textarea>");
        hosted.start();
    }
    // With the manifest's zoom keys on unless `product` asks for the product's manifest as it is.
    void run(const std::function<void(const shell::AppHandle&, WebKitWebView*, GtkWindow*)>& steps,
             bool product = false) {
        test::run_main_window(hosted.url("/index.html"), recording.options(), steps,
                              [product](manifest::AppManifest& m) { m.windows[0].zoom_hotkeys_enabled = !product; });
    }
    test::WebServer hosted;
    test::RecordingOptions recording;
};

// The page's width in CSS pixels: zooming in makes it narrower.
int css_width(WebKitWebView* view) {
    return std::atoi(test::run_js(view, "return window.innerWidth;").c_str());
}

// The product's manifest turns the zoom keys off: the keys and the wheel leave the page as it is,
// and a kept level is not applied.
TEST_F(DailyUse, TheZoomKeysFollowTheManifest) {
    std::filesystem::create_directories(zoom_file().parent_path());
    std::ofstream(zoom_file(), std::ios::binary | std::ios::trunc) << "{\"zoomLevel\": 2}";
    run(
        [&](const shell::AppHandle&, WebKitWebView* view, GtkWindow* window) {
            EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), 1.0);
            send_key(window, GDK_KEY_equal, GDK_CONTROL_MASK);
            send_key(window, GDK_KEY_minus, GDK_CONTROL_MASK);
            send_key(window, GDK_KEY_minus, GDK_CONTROL_MASK);
            EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), 1.0);
        },
        true);
    std::filesystem::remove(zoom_file());
}

TEST_F(DailyUse, ZoomKeysAndTheWheelZoomThePageAndTheLevelIsKeptAcrossRestarts) {
    run([&](const shell::AppHandle&, WebKitWebView* view, GtkWindow* window) {
        EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), 1.0);
        const int unzoomed = css_width(view);
        struct Key {
            guint keyval;
            GdkModifierType state;
            double level;
        };
        const auto ctrl = GDK_CONTROL_MASK;
        const auto ctrl_shift = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK);
        for (const auto [keyval, state, level] :
             {Key{GDK_KEY_plus, ctrl_shift, 1.1}, Key{GDK_KEY_equal, ctrl, 1.25}, Key{GDK_KEY_KP_Add, ctrl, 1.5},
              Key{GDK_KEY_minus, ctrl, 1.25}, Key{GDK_KEY_0, ctrl, 1.0}, Key{GDK_KEY_KP_Subtract, ctrl, 0.9},
              Key{GDK_KEY_plus, GdkModifierType(0), 0.9}, Key{GDK_KEY_equal, ctrl, 1.0}}) {
            send_key(window, keyval, state);
            EXPECT_NEAR(webkit_web_view_get_zoom_level(view), level, 1e-6) << gdk_keyval_name(keyval);
        }
        send_key(window, GDK_KEY_plus, ctrl_shift);
        send_key(window, GDK_KEY_plus, ctrl_shift);
        ASSERT_NEAR(webkit_web_view_get_zoom_level(view), 1.25, 1e-6);
        EXPECT_TRUE(test::wait_until([&] { return css_width(view) < unzoomed * 0.85; }))
            << css_width(view) << " of " << unzoomed;

        // The wheel with Ctrl zooms and does not scroll; without it, it scrolls.
        auto* widget = GTK_WIDGET(view);
        test::send_scroll(widget, GDK_SCROLL_UP, GDK_CONTROL_MASK);
        EXPECT_NEAR(webkit_web_view_get_zoom_level(view), 1.5, 1e-6);
        test::send_scroll(widget, GDK_SCROLL_DOWN, GDK_CONTROL_MASK);
        test::send_scroll(widget, GDK_SCROLL_DOWN, GDK_CONTROL_MASK);
        EXPECT_NEAR(webkit_web_view_get_zoom_level(view), 1.1, 1e-6);
        // A touchpad's small deltas add up to one step.
        for (int i = 0; i < 3; ++i) test::send_scroll(widget, GDK_SCROLL_SMOOTH, GDK_CONTROL_MASK, -0.4);
        EXPECT_NEAR(webkit_web_view_get_zoom_level(view), 1.25, 1e-6);
        test::settle(200);
        EXPECT_EQ(test::run_js(view, "return window.scrollY;"), "0");
        test::send_scroll(widget, GDK_SCROLL_DOWN, GdkModifierType(0));
        EXPECT_TRUE(test::wait_until([&] { return test::run_js(view, "return window.scrollY;") != "0"; }, 5));
        EXPECT_NEAR(webkit_web_view_get_zoom_level(view), 1.25, 1e-6);
    });
    ASSERT_TRUE(std::filesystem::exists(zoom_file()));
    run([&](const shell::AppHandle&, WebKitWebView* view, GtkWindow* window) {
        EXPECT_NEAR(webkit_web_view_get_zoom_level(view), 1.25, 1e-6);
        send_key(window, GDK_KEY_0, GDK_CONTROL_MASK);
    });
    run([&](const shell::AppHandle&, WebKitWebView* view, GtkWindow*) {
        EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), 1.0);
    });
    // A damaged file is the default, and the next zoom replaces it.
    std::ofstream(zoom_file(), std::ios::trunc) << "{\"zoomLevel\": ";
    run([&](const shell::AppHandle&, WebKitWebView* view, GtkWindow* window) {
        EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), 1.0);
        send_key(window, GDK_KEY_minus, GDK_CONTROL_MASK);
    });
    run([&](const shell::AppHandle&, WebKitWebView* view, GtkWindow*) {
        EXPECT_NEAR(webkit_web_view_get_zoom_level(view), 0.9, 1e-6);
    });
}

TEST(SpellChecking, TheUsersLanguagesAsDictionariesNameThem) {
    struct Case {
        const char* language;
        std::vector<std::string> expected;
    };
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    for (const auto& [language, expected] :
         {Case{"de_CH.UTF-8", {"de_CH", "de"}}, Case{"en_US.UTF-8@euro", {"en_US", "en"}}, Case{"C", {}},
          Case{"fr_FR:en_GB", {"fr_FR", "fr", "en_GB", "en"}}}) {
        setenv("LANGUAGE", language, 1);
        setenv("LANG", "C", 1);
        EXPECT_EQ(shell::gtk::user_spelling_languages(), expected) << language;
    }
    unsetenv("LANGUAGE");
}

TEST_F(DailyUse, SpellCheckingIsOnInTheUsersLanguage) {
    setenv("LANGUAGE", "en_US", 1);
    run([&](const shell::AppHandle&, WebKitWebView* view, GtkWindow*) {
        auto* context = webkit_web_view_get_context(view);
        EXPECT_TRUE(webkit_web_context_get_spell_checking_enabled(context));
        // The web view keeps the languages it has a dictionary for (hunspell-en-us).
        const auto* const* languages = webkit_web_context_get_spell_checking_languages(context);
        ASSERT_NE(languages, nullptr);
        EXPECT_STREQ(languages[0], "en_US");
        // A misspelt word in a text field offers the dictionary's guesses.
        test::run_js(view,
                     "const t = document.getElementById('notes'); t.value = 'a wrte note'; t.focus();"
                     " t.setSelectionRange(2, 6); return 1;");
        const auto rect = nlohmann::json::parse(test::run_js(
            view, "const r = document.getElementById('notes').getBoundingClientRect(); return [r.left, r.top];"));
        std::vector<std::string> guesses;
        const auto id = g_signal_connect(
            view, "context-menu",
            G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer d) {
                for (GList* i = webkit_context_menu_get_items(menu); i; i = i->next) {
                    auto* item = static_cast<WebKitContextMenuItem*>(i->data);
                    if (webkit_context_menu_item_get_stock_action(item) != WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS)
                        continue;
                    // The label is only to be had through the old action type.
                    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
                    const char* label = gtk_action_get_label(webkit_context_menu_item_get_action(item));
                    G_GNUC_END_IGNORE_DEPRECATIONS
                    static_cast<std::vector<std::string>*>(d)->push_back(label ? label : "");
                }
                return TRUE;  // not shown
            }),
            &guesses);
        test::send_button(GTK_WIDGET(view), 3, rect[0].get<double>() + 20, rect[1].get<double>() + 8);
        EXPECT_TRUE(test::wait_until([&] { return !guesses.empty(); }, 5));
        EXPECT_NE(std::ranges::find(guesses, "write"), guesses.end());
        g_signal_handler_disconnect(view, id);
    });
    unsetenv("LANGUAGE");
}

}  // namespace
