// What the window keeps for the user: downloads that never replace a file, land in the XDG
// download folder and are told in the window; cookies that survive a restart.

#include <gtest/gtest.h>

#include "shell/gtk/gtk_test_app.hpp"
#include "shell/gtk/notice_bar.hpp"
#include "shell/test_display.hpp"

namespace {

using namespace vantil;
using test::TestUserFolders;

// Runs the application against a loopback HTTPS server and checks what is left on disk and what
// the notice bar says. The download tests share a fixture that serves a report as an attachment
// and puts a different file of the same name in the download folder; they click the link, wait on
// the bar's text, and compare the folder once run_app has returned. The cookie test runs the
// application twice, the second run relying on what the first stored. User folders come from
// TestUserFolders, not from the fixture, so files there can outlast a single run.
std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Directory iteration has no fixed order, so the names are sorted to make two listings comparable.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::ranges::sort(names);
    return names;
}

class Downloads : public ::testing::Test {
  protected:
    void SetUp() override {
        server.put("index.html", "<!doctype html><title>hosted</title><a id=dl href=\"/files/report.txt\">report</a>");
        server.put("files/report.txt", "the new report\n");
        // The attachment header is what turns the click into a download instead of a navigation.
        server.put("files/report.txt.headers", "Content-Disposition: attachment; filename=\"report.txt\"\n");
        server.start();
        // Its text differs from the served file's, so a later read tells which of the two is
        // there. Opening the stream truncates, so each test starts from the same content.
        std::ofstream(TestUserFolders::downloads() / "report.txt") << "the user's own report\n";
    }
    void click_download(WebKitWebView* view) {
        // The returned 1 proves the script reached its end; a missing link would make run_js
        // return an "error: ..." text instead.
        EXPECT_EQ(test::run_js(view, "document.getElementById('dl').click(); return 1;"), "1");
    }
    test::WebServer server;
    test::RecordingOptions recording;
};

TEST_F(Downloads, AnExistingNameIsKeptAndTheDownloadTakesTheNextFreeOne) {
    const auto folder = TestUserFolders::downloads();
    // With report.txt and report (1).txt both taken, the first free name is report (2).txt, and
    // the second click must get report (3).txt.
    std::ofstream(folder / "report (1).txt") << "an older copy\n";
    test::run_app(test::manifest_for(server.url("/index.html")), recording.options(), [&](const shell::AppHandle& app) {
        auto* view = shell::gtk::web_view_of(app, "main");
        ASSERT_TRUE(test::wait_until([&] { return !webkit_web_view_is_loading(view); }));
        click_download(view);
        auto* bar = shell::gtk::notice_bar_of(app, "main");
        ASSERT_TRUE(test::wait_until([&] { return shell::gtk::notice_text(bar).starts_with("Downloaded"); }))
            << shell::gtk::notice_text(bar);
        EXPECT_EQ(shell::gtk::notice_text(bar), "Downloaded \u201creport (2).txt\u201d to " + folder.string() + ".");
        // A second download of the same name takes the next number.
        click_download(view);
        // The bar may still show the first download's "Downloaded" message, so that word alone
        // could hold at once. Asking for "(3)" as well ties the wait to the second download.
        ASSERT_TRUE(test::wait_until([&] {
            return std::filesystem::exists(folder / "report (3).txt") &&
                   shell::gtk::notice_text(bar).find("(3)") != std::string::npos &&
                   shell::gtk::notice_text(bar).starts_with("Downloaded");
        }));
    });
    EXPECT_EQ(read(folder / "report.txt"), "the user's own report\n");
    EXPECT_EQ(read(folder / "report (1).txt"), "an older copy\n");
    EXPECT_EQ(read(folder / "report (2).txt"), "the new report\n");
    EXPECT_EQ(read(folder / "report (3).txt"), "the new report\n");
    // The full listing also shows that no partial or temporary file was left behind.
    EXPECT_EQ(names_in(folder),
              (std::vector<std::string>{"report (1).txt", "report (2).txt", "report (3).txt", "report.txt"}));
    // The page's address was never handed elsewhere.
    EXPECT_TRUE(recording.opened.empty());
}

TEST_F(Downloads, AFailedDownloadLeavesEveryFileAsItWas) {
    const auto folder = TestUserFolders::downloads();
    // A snapshot is compared instead of a fixed list, so files already in the folder do not
    // matter.
    const auto before = names_in(folder);
    test::run_app(test::manifest_for(server.url("/index.html")), recording.options(), [&](const shell::AppHandle& app) {
        auto* view = shell::gtk::web_view_of(app, "main");
        ASSERT_TRUE(test::wait_until([&] { return !webkit_web_view_is_loading(view); }));
        // Break the download off as soon as its file is made.
        g_signal_connect(webkit_web_view_get_context(view), "download-started",
                         G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                             g_signal_connect(
                                 download, "created-destination",
                                 G_CALLBACK(+[](WebKitDownload* d, gchar*, gpointer) { webkit_download_cancel(d); }),
                                 nullptr);
                         }),
                         nullptr);
        // The cancelling handler is connected before this click, so it sees the download from its
        // start.
        click_download(view);
        auto* bar = shell::gtk::notice_bar_of(app, "main");
        ASSERT_TRUE(test::wait_until([&] {
            return shell::gtk::notice_text(bar).find("cancelled") != std::string::npos;
        })) << shell::gtk::notice_text(bar);
        // Keeps the loop turning for 300 ms after the notice, so that late work on the files shows
        // up before the folder is compared.
        test::settle(300);
    });
    EXPECT_EQ(names_in(folder), before);
    EXPECT_EQ(read(folder / "report.txt"), "the user's own report\n");
}

// A page that starts downloads by itself, without a click: `count` of them, a few milliseconds
// apart, named PREFIX-0.txt, PREFIX-1.txt, …
std::string downloading_page(const std::string& prefix, int count) {
    return "<!doctype html><title>" + prefix +
           "</title><script>let n = 0; const t = setInterval(() => {"
           " const a = document.createElement('a'); a.href = '/files/" +
           prefix +
           "-' + n + '.txt';"
           " a.download = ''; document.body.append(a); a.click(); if (++n == " +
           std::to_string(count) + ") clearInterval(t); }, 80);</script>";
}

class AutomaticDownloads : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const auto& [prefix, count] : {std::pair<std::string, int>{"many", 20}, {"again", 4}, {"mine", 2}}) {
            for (int i = 0; i < count; ++i) {
                const auto name = "files/" + prefix + "-" + std::to_string(i) + ".txt";
                server.put(name, prefix + " " + std::to_string(i) + "\n");
                server.put(name + ".headers", "Content-Disposition: attachment\n");
            }
        }
        server.put("index.html", "<!doctype html><title>hosted</title>");
        server.put("many.html", downloading_page("many", 20));
        server.put("again.html", downloading_page("again", 4));
        server.start();
    }
    static bool downloaded(const std::string& name) {
        return std::filesystem::exists(TestUserFolders::downloads() / name);
    }
    // Waits for the window's question and checks that it names the site.
    GtkWidget* prompt() {
        GtkWidget* found = nullptr;
        EXPECT_TRUE(test::wait_until([&] { return (found = test::find_prompt()) != nullptr; }, 10));
        if (found) {
            EXPECT_EQ(test::prompt_text(found), "Allow " + server.origin() + " to download multiple files?");
        }
        return found;
    }
    test::WebServer server;
    test::RecordingOptions recording;
};

TEST_F(AutomaticDownloads, ThePageGetsOneThenTheUserIsAskedOnceAndTheAnswerHoldsUntilThePageIsLeft) {
    test::run_app(test::manifest_for(server.url("/index.html")), recording.options(), [&](const shell::AppHandle& app) {
        auto* view = shell::gtk::web_view_of(app, "main");
        ASSERT_TRUE(test::wait_until([&] { return !webkit_web_view_is_loading(view); }));
        // Twenty without a click: the first goes, the second waits for the question, and so do the rest.
        test::load(view, server.url("/many.html"));
        auto* question = prompt();
        ASSERT_TRUE(question);
        test::settle(500);
        int went = 0;
        for (int i = 0; i < 20; ++i) went += downloaded("many-" + std::to_string(i) + ".txt") ? 1 : 0;
        EXPECT_EQ(went, 1);
        // Allowed: all of them go, and the third and later ones ask nothing more.
        gtk_dialog_response(GTK_DIALOG(question), GTK_RESPONSE_ACCEPT);
        EXPECT_TRUE(test::wait_until([&] {
            for (int i = 0; i < 20; ++i) {
                if (!downloaded("many-" + std::to_string(i) + ".txt")) return false;
            }
            return true;
        }));
        EXPECT_EQ(test::find_prompt(), nullptr);

        // Another page is asked again; blocked, none but its first goes, and the bar says so.
        test::load(view, server.url("/again.html"));
        question = prompt();
        ASSERT_TRUE(question);
        gtk_dialog_response(GTK_DIALOG(question), GTK_RESPONSE_REJECT);
        auto* bar = shell::gtk::notice_bar_of(app, "main");
        EXPECT_TRUE(test::wait_until([&] {
            return shell::gtk::notice_text(bar).find("without a click; it was not downloaded.") != std::string::npos;
        })) << shell::gtk::notice_text(bar);
        test::settle(500);
        EXPECT_EQ(test::find_prompt(), nullptr);
        // The first whose answer came went; which one that is, is the server's business.
        went = 0;
        for (int i = 0; i < 4; ++i) went += downloaded("again-" + std::to_string(i) + ".txt") ? 1 : 0;
        EXPECT_EQ(went, 1);
        // The user's own downloads are never held, blocked page or not.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(
                test::run_js(view, "const a = document.createElement('a'); a.href = '/files/mine-" + std::to_string(i) +
                                       ".txt'; a.download = ''; document.body.append(a); a.click(); return 1;"),
                "1");
        }
        EXPECT_TRUE(test::wait_until([&] { return downloaded("mine-0.txt") && downloaded("mine-1.txt"); }));
        EXPECT_EQ(test::find_prompt(), nullptr);
    });
    EXPECT_TRUE(recording.opened.empty());
}

TEST(Cookies, ACookieWithMaxAgeSurvivesARestart) {
    test::WebServer server;
    server.put("signin.html", "<!doctype html><title>signed in</title>");
    server.put("signin.html.headers",
               "Set-Cookie: session=s3cr3t; Max-Age=3600; Path=/; Secure; SameSite=Lax\n"
               "Set-Cookie: visit=once; Path=/; Secure\n");
    // This page has no headers file and so sets no cookie: whatever the second run sees was kept
    // from the first.
    server.put("index.html", "<!doctype html><title>hosted</title>");
    server.start();
    test::RecordingOptions recording;
    // Each call starts the application and runs it to its end, so two calls in a row amount to a
    // restart.
    const auto cookies_seen = [&](const std::string& page) {
        std::string seen;
        test::run_app(test::manifest_for(server.url(page)), recording.options(), [&](const shell::AppHandle& app) {
            auto* view = shell::gtk::web_view_of(app, "main");
            // A view that has not begun to load also reports that it is not loading, so the
            // address is checked too.
            ASSERT_TRUE(test::wait_until(
                [&] { return !webkit_web_view_is_loading(view) && test::view_uri(view) == server.url(page); }));
            seen = test::run_js(view, "return document.cookie;");
        });
        return seen;
    };
    EXPECT_EQ(cookies_seen("/signin.html"), "\"session=s3cr3t; visit=once\"");
    // The persistent cookie is in the data folder with the rest of the web data; the session
    // cookie ends with the session, as in any browser.
    EXPECT_TRUE(std::filesystem::exists(TestUserFolders::data() / "vantil-studio" / "cookies.sqlite"));
    // Only the cookie with Max-Age is left. The outer quotes are there because run_js returns the
    // string as JSON.
    EXPECT_EQ(cookies_seen("/index.html"), "\"session=s3cr3t\"");
}

TEST(WebData, AnUnwritableDataFolderIsToldInTheBar) {
    test::WebServer hosted;
    hosted.put("index.html", "<!doctype html><title>hosted</title>");
    hosted.start();
    // A folder that cannot be written, whoever runs the test (root writes into read-only ones):
    // a file stands where the folder should be.
    const auto folder = TestUserFolders::data() / "vantil-studio";
    // Earlier runs may have made this folder, and a file cannot be opened for writing where a
    // folder stands.
    std::filesystem::remove_all(folder);
    std::ofstream(folder) << "not a folder";
    test::RecordingOptions recording;
    test::run_app(test::manifest_for(hosted.url("/index.html")), recording.options(), [&](const shell::AppHandle& app) {
        auto* bar = shell::gtk::notice_bar_of(app, "main");
        ASSERT_TRUE(test::wait_until([&] { return !shell::gtk::notice_text(bar).empty(); }, 5));
        EXPECT_EQ(shell::gtk::notice_text(bar), "Sign-ins and saved data will not be kept: " + folder.string() +
                                                    " cannot be written (read-only or full).");
    });
    // Frees the name again, so that a later run can make its data folder there. A failed ASSERT
    // above leaves only the lambda, so this still runs.
    std::filesystem::remove(folder);
}

}  // namespace
