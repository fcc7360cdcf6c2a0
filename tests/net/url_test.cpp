#include <gtest/gtest.h>

#include "net/curl_handles.hpp"
#include "net/url.hpp"

namespace vantil::net {
namespace {

struct UrlCase {
    const char* input;
    const char* text;  // expected text form, or nullptr for a refusal
    const char* scheme_or_error;
};

TEST(ParseAbsoluteUrl, NormalisesOrRefuses) {
    const UrlCase cases[] = {
        {"https://example.com", "https://example.com/", "https"},
        {"HTTPS://feed.example/latest.json", "https://feed.example/latest.json", "https"},
        // Braces in the path are stored escaped, in the query they stay as given.
        {"https://h/{{target}}/{{arch}}?v={{current_version}}",
         "https://h/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D?v={{current_version}}", "https"},
        {"https://h/%7B%7Btarget%7D%7D", "https://h/%7B%7Btarget%7D%7D", "https"},
        {"http://127.0.0.1:8080/x", "http://127.0.0.1:8080/x", "http"},
        {"relative/path", nullptr, "relative URL without a base"},
        {"/downloads/latest.json", nullptr, "relative URL without a base"},
        {"", nullptr, "relative URL without a base"},
        {"https://", nullptr, nullptr},
        {"https://h:99999/", nullptr, nullptr},
        {"https://h/a b", nullptr, nullptr},
        // Texts whose normal form would read as another URL, or not at all, the next time.
        {"https://ex%7Fample.com/", nullptr, nullptr},
        {"https://%31%32%33/", nullptr,
         "URL reads differently when read again: `https://123/` reads as "
         "`https://0.0.0.123/`"},
        {"https://%30x7f.1/", nullptr, nullptr},
        {"https://12%2E34/", nullptr, nullptr},
        {"file:///", nullptr, nullptr},
        // Numeric hosts that are already in their final form are kept.
        {"https://127.1/", "https://127.0.0.1/", "https"},
        {"https://[::1]:8443/x", "https://[::1]:8443/x", "https"},
        {"file:///etc/hosts", "file:///etc/hosts", "file"},
        {"https://user:secret@h/", "https://user:secret@h/", "https"},
        // A backslash before the query is a slash to a web view, so it is one here too.
        {"https://h\\a\\b?c\\d#e\\f", "https://h/a/b?c\\d#e\\f", "https"},
        {"https:\\\\h\\x", "https://h/x", "https"},
        {"https://h\\@evil/", "https://h/@evil/", "https"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const auto parsed = parse_absolute_url(c.input);
        if (c.text != nullptr) {
            ASSERT_TRUE(parsed) << parsed.error();
            EXPECT_EQ(parsed->text, c.text);
            EXPECT_EQ(parsed->scheme, c.scheme_or_error);
        } else {
            ASSERT_FALSE(parsed) << parsed->text;
            EXPECT_FALSE(parsed.error().empty());
            if (c.scheme_or_error != nullptr) {
                EXPECT_EQ(parsed.error(), c.scheme_or_error);
            }
        }
    }
}

TEST(ParseAbsoluteUrl, EveryAcceptedTextReadsBackAsItself) {
    for (const char* input : {"https://example.com", "HTTPS://Feed.Example:443/a/../b?q=%7B#f", "https://127.1/",
                              "https://ex%C3%A9mple.com/", "http://[::1]/", "https://h/a%0Ab", "ftp://u@h/x"}) {
        SCOPED_TRACE(input);
        const auto first = parse_absolute_url(input);
        ASSERT_TRUE(first) << first.error();
        const auto second = parse_absolute_url(first->text);
        ASSERT_TRUE(second) << second.error();
        EXPECT_EQ(second->text, first->text);
    }
}

TEST(ParseAbsoluteUrl, KeepsPortPathAndWhetherALoginIsGiven) {
    const struct {
        const char* input;
        const char* port;
        const char* path;
        bool login;
        std::uint16_t connects_to;  // the port a request goes to
    } cases[] = {
        {"http://vantil.localhost:80/index.html?x=1#y", "80", "/index.html", false, 80},
        {"https://h:0443", "443", "/", false, 443},
        {"https://h:8443/", "8443", "/", false, 8443},
        {"http://h/", "", "/", false, 80},
        {"https://h/a/../b/%7e", "", "/b/%7e", false, 443},
        {"https://h/{{x}}", "", "/%7B%7Bx%7D%7D", false, 443},
        {"https://u:p@h/", "", "/", true, 443},
        {"https://@h/", "", "/", true, 443},
        {"https://h/a@b", "", "/a@b", false, 443},
        {"file:///etc/hosts", "", "/etc/hosts", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const auto parsed = parse_absolute_url(c.input);
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_EQ(parsed->port, c.port);
        EXPECT_EQ(parsed->path, c.path);
        EXPECT_EQ(parsed->login, c.login);
        EXPECT_EQ(port_of(*parsed), c.connects_to);
    }
}

// One origin for the bridge, the link rule and where credentials go, as web content compares
// origins; the forms users meet, the ones the web view rewrites and the ones attackers write.
TEST(OriginOf, OneRuleForEveryFormOfAddress) {
    const std::pair<const char*, const char*> cases[] = {
        // The scheme's default port is dropped, another port is part of the origin.
        {"http://vantil.localhost:80/index.html", "http://vantil.localhost"},
        {"http://vantil.localhost/index.html", "http://vantil.localhost"},
        {"https://studio.vantil-cloud.dev:443/", "https://studio.vantil-cloud.dev"},
        {"https://studio.vantil-cloud.dev:0443/x", "https://studio.vantil-cloud.dev"},
        {"https://studio.vantil-cloud.dev:8443/", "https://studio.vantil-cloud.dev:8443"},
        {"http://example.com:443/", "http://example.com:443"},
        {"https://example.com:80/", "https://example.com:80"},
        {"ws://example.com:80/", "ws://example.com"},
        {"wss://example.com:443/", "wss://example.com"},
        {"ftp://example.com:21/", "ftp://example.com"},
        {"https://example.com:/x", "https://example.com"},
        // Scheme and host in lower case; path, query and fragment are no part of it.
        {"HTTPS://Studio.Vantil-Cloud.DEV/Projects?Tab=2#Top", "https://studio.vantil-cloud.dev"},
        {"https://studio%2Evantil-cloud.dev/", "https://studio.vantil-cloud.dev"},
        // A trailing dot names another host, as in a web view.
        {"https://example.com./", "https://example.com."},
        // User information is never part of it.
        {"https://user:secret@Example.com/", "https://example.com"},
        {"https://@example.com/", "https://example.com"},
        {"https://studio.vantil-cloud.dev@evil.example/", "https://evil.example"},
        // A backslash before the query is a slash, as a web view reads it: the host ends there.
        {"https://studio.vantil-cloud.dev\\@evil/", "https://studio.vantil-cloud.dev"},
        {"https://example.com\\evil", "https://example.com"},
        {"https:\\\\example.com\\a", "https://example.com"},
        {"https://evil.example\\@studio.vantil-cloud.dev/", "https://evil.example"},
        {"https://example.com/?\\@evil", "https://example.com"},
        {"https:///path", "https://path"},
        // IPv6 literals in brackets, as the parser writes them.
        {"https://[::1]:443/", "https://[::1]"},
        {"http://[0:0::1]:8080/", "http://[::1]:8080"},
        {"https://[::FFFF:7F00:1]/", "https://[::ffff:7f00:1]"},
        {"https://127.1/", "https://127.0.0.1"},
        // International names as the parser gives them: punycode in lower case, others as written.
        {"https://XN--EXMPLE-CUA.com/", "https://xn--exmple-cua.com"},
        {"https://ex\xC3\xA4mple.com/", "https://ex\xC3\xA4mple.com"},
        // A scheme an application registers has an origin by the same rule.
        {"vantil://LocalHost/index.html", "vantil://localhost"},
        // No host, no origin: an opaque one is equal to none.
        {"mailto:team@vantil-cloud.dev", ""},
        {"tel:+41441234567", ""},
        {"data:text/html,<p>hi", ""},
        {"javascript:alert(1)", ""},
        {"about:blank", ""},
        {"file:///etc/hosts", ""},
        {"blob:https://example.com/5e0c1f0a", ""},
        {"not a url", ""},
        {"", ""},
    };
    for (const auto& [input, origin] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(origin_of(std::string_view(input)), origin);
        if (const auto parsed = parse_absolute_url(input)) {
            EXPECT_EQ(origin_of(*parsed), origin);
        }
    }
}

TEST(ParseAbsoluteUrl, RefusesOverLongTextsWithTheirLength) {
    const std::string path(kMaxUrlLength, 'a');
    const auto refused = parse_absolute_url("https://h/" + path);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "URL too long: " + std::to_string(path.size() + 10) + " bytes (the limit is " +
                                   std::to_string(kMaxUrlLength) + ")");
    EXPECT_TRUE(parse_absolute_url("https://h/" + path.substr(10)));
}

TEST(RedactUrl, HidesUserAndPasswordOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://user:secret@proxy:3128", "http://***@proxy:3128"},
        {"https://token@h/path@x?y=@", "https://***@h/path@x?y=@"},
        {"user:secret@proxy:3128", "***@proxy:3128"},
        {"https://h/a@b", "https://h/a@b"},
        {"https://a:b@c@h/", "https://***@h/"},
        {"", ""},
    };
    for (const auto& [input, redacted] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(redact_url(input), redacted);
    }
}

// The password libcurl takes from a URL given as the request or the proxy (it guesses the
// scheme of a text it does not read one from), if any.
std::string password_libcurl_reads(const char* text) {
    CurlUrl url(curl_url());
    if (!url ||
        curl_url_set(url.get(), CURLUPART_URL, text, CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return {};
    char* raw = nullptr;
    if (curl_url_get(url.get(), CURLUPART_PASSWORD, &raw, 0) != CURLUE_OK) return {};
    const CurlText owned(raw);
    return owned.get();
}

TEST(RedactUrl, HidesCredentialsInEveryFormLibcurlReadsThemFrom) {
    const struct {
        const char* input;
        const char* redacted;
        const char* password;  // what libcurl reads, so the form is a real one
    } cases[] = {
        {"http:/u:secret1@host/", "http:/***@host/", "secret1"},
        {"http:///u:secret1@host/", "http:///***@host/", "secret1"},
        {"HtTp:/u:secret1@host/", "HtTp:/***@host/", "secret1"},
        {"SOCKS5H://u:secret1@host:1080", "SOCKS5H://***@host:1080", "secret1"},
        // Without a slash after the colon libcurl reads no scheme: all before the "@" is the login.
        {"http:u:secret1@host/", "***@host/", "u:secret1"},
        {"http:\\\\u:secret1@host/", "***@host/", "\\\\u:secret1"},
        {"http:\\u:secret1@host:8080", "***@host:8080", "\\u:secret1"},
        {"u:secret1@host:3128", "***@host:3128", "secret1"},
        // A backslash after a slash stays in the login.
        {"http:/\\u:secret1@host/", "http:/***@host/", "secret1"},
        // Several "@": libcurl splits at the first and then refuses the host; all of it is hidden.
        {"http:/u:secret1@x@host/", "http:/***@host/", ""},
        {"http://u:secret1@host/a@b?c@d#e@f", "http://***@host/a@b?c@d#e@f", "secret1"},
        {"http://host/u:secret1@x", "http://host/u:secret1@x", ""},
        {"http://host?u:secret1@x", "http://host?u:secret1@x", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(redact_url(c.input), c.redacted);
        EXPECT_EQ(password_libcurl_reads(c.input), c.password);
    }
}

}  // namespace
}  // namespace vantil::net
