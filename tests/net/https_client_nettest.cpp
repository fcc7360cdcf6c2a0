// The HTTPS client against the loopback servers of tests/support/feed_server.py.
#include <cstdlib>

#include <gtest/gtest.h>

#include "net/https_client.hpp"
#include "support/feed_server.hpp"

namespace vantil::net {
namespace {

using test::feed_server;
using test::FeedServerPorts;
using test::https_url;

// Result of one request. `head` holds either the response head or the text of the failure. `body`
// holds the bytes the client handed over and is filled in both cases, so a test can check how much
// of a refused body got through.
struct Fetched {
    std::expected<ResponseHead, std::string> head;
    std::string body;
};

// Runs one GET with a client of its own, so nothing a client keeps carries over from one call to
// the next. The test CA and the user agent are filled in only where the caller left them empty. A
// failure to create the client comes back in `head` just like a failed transfer, so tests for
// refused options and tests for failed requests read their errors the same way.
Fetched fetch(const std::string& url, ClientOptions options = {}, const HeaderList& headers = {}) {
    if (options.trust_anchor.empty()) options.trust_anchor = test::test_ca();
    if (options.user_agent.empty()) options.user_agent = "vantil-updater/2.6.0";
    auto client = HttpsClient::create(options);
    if (!client) return {std::unexpected(client.error()), {}};
    std::string body;
    auto head = client->get(url, headers, {}, [&](std::span<const unsigned char> chunk) {
        // The chunk is copied as it arrives. `body` belongs to this function and is captured by
        // reference, which works because `get` has returned before `body` is moved out below.
        body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
        return true;
    });
    return {std::move(head), std::move(body)};
}

TEST(HttpsClient, FetchesStatusHeadersAndBody) {
    const auto got = fetch(https_url(test::json_path(R"({"ok":1})")));
    ASSERT_TRUE(got.head) << got.head.error();
    EXPECT_EQ(got.head->status, 200);
    EXPECT_EQ(got.body, R"({"ok":1})");
    // The lookup has to ignore case: here the name is in lower case, on the next line in mixed
    // case. `value_or("")` turns an absent header into a failed comparison instead of a read of an
    // empty optional. The expected length is 8 because {"ok":1} has eight characters.
    EXPECT_EQ(find_header(got.head->headers, "content-type").value_or(""), "application/json");
    EXPECT_EQ(find_header(got.head->headers, "Content-Length").value_or(""), "8");
}

TEST(HttpsClient, SendsUserAgentAndRequestHeaders) {
    const std::string ok = test::json_path("{}");
    // The conditions chain in the path: two name and value pairs, then the JSON path that answers
    // once both hold. Values are base64url-encoded because a raw "vantil-updater/2.6.0" would add
    // a slash and split the path, and "one value" contains a space.
    const std::string path = "/require/User-Agent/" + test::b64url("vantil-updater/2.6.0") + "/require/X-Custom/" +
                             test::b64url("one value") + ok;
    // The options stay empty on purpose: `fetch` then supplies the user agent, and its default
    // must equal the one encoded in the path above.
    const auto got = fetch(https_url(path), {}, {{"X-Custom", "one value"}});
    ASSERT_TRUE(got.head) << got.head.error();
    EXPECT_EQ(got.head->status, 200);
}

TEST(HttpsClient, CredentialHeadersStayWithTheFirstOriginAcrossRedirects) {
    // Three credential headers and one ordinary one. The whole list goes with each request, while
    // the URL of a case asks the server about one of them, so a rule that dropped or kept too much
    // shows up in another row.
    const HeaderList headers = {{"Authorization", "Bearer t"},
                                {"Cookie", "s=1"},
                                {"Proxy-Authorization", "Basic x"},
                                {"X-Custom", "one value"}};
    // Builds a path whose status tells whether the header reached the server with this exact
    // value. Appended to a redirect path, it is evaluated at the last hop, which is the one these
    // cases are about.
    const auto requires_header = [](const char* name, const char* value) {
        return "/require/" + std::string(name) + "/" + test::b64url(value) + test::json_path("{}");
    };
    // Another scheme and port on the same host name (Schannel takes no IP address from the test
    // certificate, and no other name has one): plain HTTP, allowed for this test.
    const std::string other_origin = "http://localhost:" + std::to_string(feed_server().plain);
    ClientOptions insecure;
    insecure.https_only = false;
    const struct {
        const char* name;
        std::string url;
        long status;  // 200: the header arrived; 400: it did not
    } cases[] = {
        {"same origin keeps Authorization", https_url("/redirect/2" + requires_header("Authorization", "Bearer t")),
         200},
        {"same origin keeps Cookie", https_url("/redirect/1" + requires_header("Cookie", "s=1")), 200},
        {"other origin drops Authorization",
         https_url("/goto/" + test::b64url(other_origin + requires_header("Authorization", "Bearer t"))), 400},
        {"other origin drops Cookie",
         https_url("/goto/" + test::b64url(other_origin + requires_header("Cookie", "s=1"))), 400},
        {"other origin drops Proxy-Authorization",
         https_url("/goto/" + test::b64url(other_origin + requires_header("Proxy-Authorization", "Basic x"))), 400},
        {"other origin keeps other headers",
         https_url("/goto/" + test::b64url(other_origin + requires_header("X-Custom", "one value"))), 200},
        {"back on the first origin after another, Authorization again",
         https_url("/goto/" + test::b64url(other_origin + "/goto/" +
                                           test::b64url(https_url(requires_header("Authorization", "Bearer t"))))),
         200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = fetch(c.url, insecure, headers);
        // A 400 is still a complete HTTP answer, so a dropped header gives a head as well. An
        // error here means that the transfer itself failed, not that the header was held back.
        ASSERT_TRUE(got.head) << got.head.error();
        EXPECT_EQ(got.head->status, c.status);
    }
    // A caller that names the origin the credentials belong to: even a first request elsewhere
    // goes without them.
    ClientOptions named = insecure;
    // The option takes a whole URL, but only its origin counts: the request to `other_origin`
    // below has a different path from /latest.json and still carries the credentials.
    named.credentials_origin = other_origin + "/latest.json";
    const auto elsewhere = fetch(https_url(requires_header("Authorization", "Bearer t")), named, headers);
    ASSERT_TRUE(elsewhere.head) << elsewhere.head.error();
    EXPECT_EQ(elsewhere.head->status, 400);
    // Same options and headers as the request before, sent to the named origin. Together the two
    // show that the named origin decides, not the position of the request in the sequence.
    const auto there = fetch(other_origin + requires_header("Authorization", "Bearer t"), named, headers);
    ASSERT_TRUE(there.head) << there.head.error();
    EXPECT_EQ(there.head->status, 200);
    named.credentials_origin = "";  // none at all
    const auto nowhere = fetch(other_origin + requires_header("Authorization", "Bearer t"), named, headers);
    ASSERT_TRUE(nowhere.head) << nowhere.head.error();
    EXPECT_EQ(nowhere.head->status, 400);
}

// One server and switch combination. `port` is a pointer to member because the port numbers are
// known only from the running server, so the table names which server is meant and the loop reads
// its number.
struct TlsCase {
    const char* name;
    int FeedServerPorts::*port;
    bool accept_invalid_certs;
    bool accept_invalid_hostnames;
    bool succeeds;
};

// Each switch must lift its own check and no other. An unrelated CA stays refused when invalid
// host names are accepted, and passes when invalid certificates are. A wrong host name under the
// trusted CA is refused by default and passes with the host name switch.
TEST(HttpsClient, CertificateAndHostNameChecksOffOnlyByTheirSwitches) {
    const TlsCase cases[] = {
        {"trusted CA, right host", &FeedServerPorts::main, false, false, true},
        {"unrelated CA", &FeedServerPorts::otherca, false, false, false},
        {"unrelated CA, invalid host names accepted", &FeedServerPorts::otherca, false, true, false},
        {"unrelated CA, invalid certificates accepted", &FeedServerPorts::otherca, true, false, true},
        {"wrong host name", &FeedServerPorts::wronghost, false, false, false},
        {"wrong host name, invalid host names accepted", &FeedServerPorts::wronghost, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClientOptions options;
        options.accept_invalid_certs = c.accept_invalid_certs;
        options.accept_invalid_hostnames = c.accept_invalid_hostnames;
        // `.*` binds more loosely than `.`, so `c.port` is read first and then selects the field
        // of the ports that `feed_server()` returns.
        const auto got = fetch(https_url("/status/200", feed_server().*c.port), options);
        // The message picks `error()` only when there is no head, since reading the error of an
        // `expected` that holds a value is undefined.
        EXPECT_EQ(static_cast<bool>(got.head), c.succeeds) << (got.head ? "" : got.head.error());
        if (!got.head) {
            EXPECT_FALSE(got.head.error().empty());
        }
    }
}

// Pins the limit from both sides: ten hops before the target are followed, one more is an error.
// If the limit changes, both numbers here must move together.
TEST(HttpsClient, FollowsTenRedirectsButNotEleven) {
    const std::string target = test::json_path(R"({"end":true})");
    const auto ten = fetch(https_url("/redirect/10" + target));
    ASSERT_TRUE(ten.head) << ten.head.error();
    EXPECT_EQ(ten.head->status, 200);
    EXPECT_EQ(ten.body, R"({"end":true})");
    EXPECT_EQ(ten.head->url, https_url(target));  // where the answer came from

    const auto eleven = fetch(https_url("/redirect/11" + target));
    ASSERT_FALSE(eleven.head);
    // Only the word "redirect" is required, so the rest of the wording can differ.
    EXPECT_NE(eleven.head.error().find("redirect"), std::string::npos) << eleven.head.error();
}

// The limit covers the whole transfer, the body included: a server that stops sending partway ends
// in an error after about a second, and no head is returned as if the reply were complete.
TEST(HttpsClient, TimeOutEndsAStalledBody) {
    ClientOptions options;
    options.timeout = std::chrono::milliseconds(1000);
    const auto got = fetch(https_url("/stall"), options);
    ASSERT_FALSE(got.head);
    // The first letter is left out so that both "Timeout" and "timeout" match.
    EXPECT_NE(got.head.error().find("imeout"), std::string::npos) << got.head.error();
}

TEST(HttpsClient, NoTimeOutUnlessSet) {
    // Slower than a short default would allow, still answered.
    const auto got = fetch(https_url("/slow/1500/status/200"));
    ASSERT_TRUE(got.head) << got.head.error();
    EXPECT_EQ(got.head->status, 200);
}

// A body that ends early must not pass for a short but complete download, so the result is an
// error with a text and not a head.
TEST(HttpsClient, BodyCutMidStreamIsAnError) {
    const auto got = fetch(https_url("/cut/app.exe"));
    ASSERT_FALSE(got.head);
    EXPECT_FALSE(got.head.error().empty());
}

// Calls the client directly because `fetch` passes no head callback. A caller that declines the
// body after seeing the head gets that head back as a success.
TEST(HttpsClient, StopAfterTheHeadSkipsTheBody) {
    ClientOptions options;
    options.user_agent = "ua";
    options.trust_anchor = test::test_ca();
    auto client = HttpsClient::create(options);
    ASSERT_TRUE(client);
    bool body_seen = false;
    // The third argument judges the head before the body is delivered. It returns false for this
    // 404, so the body callback must not run, yet `get` still returns the head with its status.
    const auto head = client->get(
        https_url("/pkg/app.exe?status=404"), {}, [](const ResponseHead& h) { return h.status == 200; },
        [&](std::span<const unsigned char>) {
            body_seen = true;
            return true;
        });
    ASSERT_TRUE(head) << head.error();
    EXPECT_EQ(head->status, 404);
    EXPECT_FALSE(body_seen);
}

// "feed.proxy.test" resolves nowhere; only the test proxy reaches it.
std::string proxied_url() {
    return "https://feed.proxy.test:" + std::to_string(feed_server().main) + "/status/200";
}
// The proxy's own scheme is plain HTTP even though it carries https requests. Tests compare this
// exact string with `proxy_used().url` and with error texts, so its form matters.
std::string proxy_url() {
    return "http://127.0.0.1:" + std::to_string(feed_server().proxy);
}

// Clears the other proxy variables first: on Windows the names ignore case, so clearing
// HTTPS_PROXY after setting https_proxy would clear it again.
void set_env_proxy(const std::string& value) {
    // "NAME=" removes the variable in the Windows runtime, while a POSIX `putenv` leaves it set
    // but empty. Clearing the NO_PROXY forms too keeps an exemption from the machine or an earlier
    // test from bypassing the proxy set below.
    for (const char* clear : {"HTTPS_PROXY=", "ALL_PROXY=", "all_proxy=", "NO_PROXY=", "no_proxy="})
        putenv(const_cast<char*>(clear));
    // Static because a POSIX `putenv` stores the pointer it is given instead of copying the text,
    // so the string has to outlive this call. The literals above live as long as the program
    // anyway.
    static std::string https_proxy;
    https_proxy = "https_proxy=" + value;
    putenv(const_cast<char*>(https_proxy.c_str()));
}

TEST(HttpsClient, ExplicitProxyCarriesTheRequest) {
    ClientOptions options;
    options.proxy = proxy_url();
    const auto got = fetch(proxied_url(), options);
    ASSERT_TRUE(got.head) << got.head.error();
    EXPECT_EQ(got.head->status, 200);
    // The tunnel's own reply is not taken for the server's head.
    const auto missing =
        fetch("https://feed.proxy.test:" + std::to_string(feed_server().main) + "/status/404", options);
    ASSERT_TRUE(missing.head) << missing.head.error();
    EXPECT_EQ(missing.head->status, 404);
    // "feed-test-server" is 16 characters long, so whatever follows the name in the header is
    // ignored. An absent header gives an empty string, for which `substr(0, 16)` is valid and the
    // comparison simply fails.
    EXPECT_EQ(find_header(missing.head->headers, "Server").value_or("").substr(0, 16), "feed-test-server");
}

TEST(HttpsClient, EnvironmentProxyIsTheDefault) {
    // The setting lasts beyond this test within the process, so a test that depends on the proxy
    // variables has to set them itself.
    set_env_proxy(proxy_url());
    const auto got = fetch(proxied_url());
    ASSERT_TRUE(got.head) << got.head.error();
    EXPECT_EQ(got.head->status, 200);
}

TEST(HttpsClient, NoProxyFlagIgnoresTheEnvironment) {
    set_env_proxy(proxy_url());
    ClientOptions options;
    options.no_proxy = true;
    EXPECT_FALSE(fetch(proxied_url(), options).head);  // no proxy, so the name does not resolve

    set_env_proxy("http://127.0.0.1:1");  // a proxy nobody answers on
    // The opposite proof to the one above: this host can be reached directly and the environment's
    // proxy cannot, so a 200 means that the proxy was not tried.
    const auto direct = fetch(https_url("/status/200"), options);
    ASSERT_TRUE(direct.head) << direct.head.error();
    EXPECT_EQ(direct.head->status, 200);
}

// Three kinds of unusable proxy value: text that is no URL, a scheme that is not a supported proxy
// type, and a path without scheme or host. `create` refuses them, so the caller learns of it
// before a request is made.
TEST(HttpsClient, RefusedProxyUrlsFailAtCreation) {
    for (const char* proxy : {"not a url", "ftp://127.0.0.1:21", "/relative"}) {
        SCOPED_TRACE(proxy);
        ClientOptions options;
        options.proxy = proxy;
        const auto client = HttpsClient::create(options);
        ASSERT_FALSE(client);
        EXPECT_FALSE(client.error().empty());
    }
}

// Both wrong choices would fail here. Using the environment's proxy reaches a port nobody answers
// on, and obeying NO_PROXY means resolving a name that does not resolve. Only the explicit proxy
// can give the 200.
TEST(HttpsClient, ExplicitProxyCarriesTheRequestWhateverNoProxySays) {
    for (const char* no_proxy : {"NO_PROXY=*", "NO_PROXY=feed.proxy.test,127.0.0.1"}) {
        SCOPED_TRACE(no_proxy);
        set_env_proxy("http://127.0.0.1:1");
        // Has to come after `set_env_proxy`, which clears NO_PROXY.
        putenv(const_cast<char*>(no_proxy));
        ClientOptions options;
        options.proxy = proxy_url();
        const auto got = fetch(proxied_url(), options);
        ASSERT_TRUE(got.head) << got.head.error();
        EXPECT_EQ(got.head->status, 200);
    }
    // Takes the dead proxy and the exemption out of the environment again, so that later tests in
    // the same process reach the servers directly.
    set_env_proxy("");
}

TEST(HttpsClient, AHostNoProxyExemptsIsReportedWithoutTheProxy) {
    const struct {
        const char* no_proxy;
        bool exempted;  // then the environment's proxy is one nobody answers on
    } cases[] = {
        {"no_proxy=localhost", true}, {"no_proxy=.localhost", true},  {"no_proxy=other.test, localhost", true},
        {"NO_PROXY=localhost", true}, {"no_proxy=other.test", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.no_proxy);
        // The proxy is chosen so that a wrong decision fails. An exempted host gets a dead proxy
        // and succeeds only if the request goes direct; the other row gets the working proxy and a
        // name that only this proxy can reach.
        set_env_proxy(c.exempted ? "http://127.0.0.1:1" : proxy_url());
        putenv(const_cast<char*>(c.no_proxy));
        // The client is kept here instead of going through `fetch`, because `proxy_used()` is
        // asked after the request. Designated initializers must follow the order in which the
        // fields are declared.
        auto client = HttpsClient::create({.user_agent = "ua", .trust_anchor = test::test_ca()});
        ASSERT_TRUE(client);
        const auto head = client->get(c.exempted ? https_url("/status/200") : proxied_url(), {}, {}, {});
        ASSERT_TRUE(head) << head.error();
        EXPECT_EQ(head->status, 200);
        if (c.exempted) {
            EXPECT_EQ(client->proxy_used().source, ProxyUse::Source::Exempted);
            // The description says NO_PROXY in capitals even for the rows that set the lower-case
            // variable.
            EXPECT_EQ(describe(client->proxy_used()), "no proxy (exempted by NO_PROXY)");
        } else {
            EXPECT_EQ(client->proxy_used().source, ProxyUse::Source::Environment);
            EXPECT_EQ(client->proxy_used().url, proxy_url());
        }
    }
    set_env_proxy("");
}

TEST(HttpsClient, ProxyRefusalNamesTheProxyAndItsStatus) {
    // The test proxy tunnels only to feed.proxy.test and 127.0.0.1.
    ClientOptions options;
    options.user_agent = "ua";
    options.proxy = proxy_url();
    options.trust_anchor = test::test_ca();
    auto client = HttpsClient::create(options);
    ASSERT_TRUE(client);
    // The host is localhost, which is not on the proxy's list, so the proxy answers the tunnel
    // request with 403 and the server is never reached. That status must end up in the error, not
    // be returned as a response head.
    const auto head = client->get(https_url("/status/200"), {}, {}, {});
    ASSERT_FALSE(head);
    EXPECT_NE(head.error().find("proxy " + proxy_url()), std::string::npos) << head.error();
    EXPECT_NE(head.error().find("403"), std::string::npos) << head.error();
    // `proxy_used()` must also be right after a failed request, since that is when a user needs to
    // know which proxy was involved.
    EXPECT_EQ(client->proxy_used().source, ProxyUse::Source::Explicit);
    EXPECT_EQ(client->proxy_used().url, proxy_url());
}

TEST(HttpsClient, AnHttpsProxyIsCheckedAgainstTheGivenTrustAnchor) {
    // The given CA vouches for the proxy as for the server; a proxy certificate it does not
    // vouch for is refused (also by Schannel under Wine, which checks only against a given
    // anchor) and named as the proxy's.
    const std::string trusted = "https://localhost:" + std::to_string(feed_server().tlsproxy);
    ClientOptions options;
    options.proxy = trusted;
    // Two certificate checks happen in this request: one for the TLS connection to the proxy, and
    // one for the server inside the tunnel. Both have to pass against the same test CA.
    const auto through = fetch(proxied_url(), options);
    ASSERT_TRUE(through.head) << through.head.error();
    EXPECT_EQ(through.head->status, 200);

    const std::string untrusted = "https://localhost:" + std::to_string(feed_server().othercaproxy);
    options.proxy = untrusted;
    const auto refused = fetch(proxied_url(), options);
    ASSERT_FALSE(refused.head);
    // Only the beginning is compared, because the reason after the colon comes from the TLS
    // library and differs between OpenSSL and Schannel.
    EXPECT_TRUE(refused.head.error().starts_with("the certificate of the proxy " + untrusted + " was refused: "))
        << refused.head.error();
}

TEST(HttpsClient, AServerThatRequiresAClientCertificateSaysSoOnEveryRun) {
    // Over TLS 1.3 the server refuses the client's last flight after the handshake seemed done,
    // and libcurl fails at its first send or read, or at the address of the socket the server
    // already closed: on each run one of several texts. Under Wine the client speaks TLS 1.2.
    const std::string refusal = "the server asked for a client certificate (the studio has none to give)";
    const auto& ports = feed_server();
    for (const int port : {ports.clientcert, ports.clientcert12}) {
        // Ten runs, because the text libcurl produces varies with timing and a single run could
        // happen to hit one that is already recognised. The client has to turn them all into the
        // same sentence.
        for (int run = 0; run < 10; ++run) {
            SCOPED_TRACE(std::to_string(port) + ", run " + std::to_string(run));
            const auto got = fetch(https_url("/status/200", port));
            ASSERT_FALSE(got.head);
            EXPECT_EQ(got.head.error(), refusal);
        }
    }
    // Inside a proxy's tunnel, plain or TLS, the same.
    for (const auto& proxy : {proxy_url(), "https://localhost:" + std::to_string(ports.tlsproxy)}) {
        SCOPED_TRACE(proxy);
        ClientOptions options;
        options.proxy = proxy;
        const auto got = fetch("https://feed.proxy.test:" + std::to_string(ports.clientcert) + "/status/200", options);
        ASSERT_FALSE(got.head);
        EXPECT_EQ(got.head.error(), refusal);
    }
    // Other refusals keep their own texts.
    const auto other = fetch(https_url("/status/200", ports.otherca));
    ASSERT_FALSE(other.head);
    // Guards against recognising too much: a handshake that fails over an untrusted CA must not be
    // reported as a demand for a client certificate.
    EXPECT_EQ(other.head.error().find("client certificate"), std::string::npos) << other.head.error();
}

TEST(HttpsClient, CredentialsNeverAppearInMessages) {
    const std::string secret = "s3cr3t-pass";
    const std::string with_credentials = "http://user:" + secret + "@127.0.0.1:1";
    // The rows fail at different stages: connecting to the proxy, parsing the proxy URL,
    // connecting to the server, parsing the request URL, and the https-only check. Each stage
    // makes its own message, so each could leak the password on its own.
    const std::string cases[][2] = {
        {with_credentials, https_url("/status/200")},                         // proxy nobody answers on
        {"http://user:" + secret + "@exa mple:1", https_url("/status/200")},  // proxy URL refused
        {"", "https://user:" + secret + "@127.0.0.1:1/latest.json"},          // endpoint unreachable
        {"", "https://user:" + secret + "@ex%7Fample/latest.json"},           // endpoint refused
        {"", "http://user:" + secret + "@127.0.0.1:1/latest.json"},           // not https
    };
    for (const auto& [proxy, url] : cases) {
        SCOPED_TRACE(url + " via " + proxy);
        ClientOptions options;
        if (!proxy.empty()) options.proxy = proxy;
        // `fetch` returns creation errors and transfer errors in the same place, so this one check
        // covers the proxy URL refused by `create` as well as the failures in `get`.
        const auto got = fetch(url, options);
        ASSERT_FALSE(got.head);
        EXPECT_EQ(got.head.error().find(secret), std::string::npos) << got.head.error();
    }
}

TEST(HttpsClient, RedirectsStayOnHttpsUnlessInsecureTransportIsOn) {
    const std::string plain = "http://127.0.0.1:" + std::to_string(feed_server().plain) + "/status/200";
    // The first hop is https and the target plain HTTP, so the refusal has to come from the check
    // on the redirect. The request to `plain` further down meets the check on the first URL, which
    // has a different text.
    const std::string away = https_url("/goto/" + test::b64url(plain));
    const auto refused = fetch(away);
    ASSERT_FALSE(refused.head);
    EXPECT_EQ(refused.head.error(), "refused a redirect to `" + plain +
                                        "`: redirects must stay on https unless insecure transport is switched on");
    const auto direct = fetch(plain);
    ASSERT_FALSE(direct.head);
    EXPECT_NE(direct.head.error().find("only https"), std::string::npos) << direct.head.error();

    ClientOptions insecure;
    insecure.https_only = false;
    // With the switch off, the same two URLs that were refused above must succeed, which shows
    // that the policy refused them and not the servers.
    for (const auto& url : {away, plain}) {
        SCOPED_TRACE(url);
        const auto got = fetch(url, insecure);
        ASSERT_TRUE(got.head) << got.head.error();
        EXPECT_EQ(got.head->status, 200);
    }
    // Absolute and relative redirects between https URLs are followed as before.
    const auto secure = fetch(https_url("/goto/" + test::b64url(https_url("/redirect/2/status/200"))));
    ASSERT_TRUE(secure.head) << secure.head.error();
    EXPECT_EQ(secure.head->status, 200);
}

// A server may send any bytes as a head, after a redirect as well as first.
TEST(HttpsClient, BrokenHeadsAreErrorsBeforeAndAfterARedirect) {
    const std::string plain = "http://localhost:" + std::to_string(feed_server().plain);
    const struct {
        const char* name;
        const char* answer;
        const char* error;
    } cases[] = {
        // libcurl 7.88.1 appended this line to the previous transfer's last header, freed by
        // then, on a handle used again.
        {"first header line folded", "HTTP/1.1 200 OK\r\n x: y\r\nContent-Length: 2\r\n\r\nok",
         "the response head holds a malformed line"},
        {"redirect head cut off", "HTTP/1.1 302 Found\r\nLocation: /status/200\r\n",
         "the connection ended before the end of the response head"},
        {"redirect status line alone", "HTTP/1.1 302 Found\r\n",
         "the connection ended before the end of the response head"},
        {"final head cut off", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n",
         "the connection ended before the end of the response head"},
    };
    ClientOptions insecure;
    insecure.https_only = false;
    for (const auto& c : cases) {
        // Base64url lets the CR, LF and space bytes of the answer travel inside a URL path
        // unchanged.
        const std::string raw = "/raw/" + test::b64url(c.answer);
        // Each answer is fetched over five routes: over TLS after zero, one and four redirects
        // (three from /redirect/3 plus the /goto), and over plain HTTP after zero and one. The
        // error must not depend on how many hops came before the broken head.
        for (const auto& url :
             {https_url(raw), https_url("/goto/" + test::b64url(raw)),
              https_url("/redirect/3/goto/" + test::b64url(raw)), plain + raw, plain + "/goto/" + test::b64url(raw)}) {
            SCOPED_TRACE(std::string(c.name) + ": " + url);
            const auto got = fetch(url, insecure);
            ASSERT_FALSE(got.head) << got.head->status;
            // Over TLS, Schannel takes the end of the connection (without close_notify) for a
            // receive failure of its own before the head is judged.
            if (url.starts_with("https:") && got.head.error() == "Failure when receiving data from the peer" &&
                std::string_view(c.error).starts_with("the connection ended"))
                continue;
            EXPECT_EQ(got.head.error(), c.error);
        }
    }
}

TEST(HttpsClient, AHeadEndsWhereLibcurlEndsIt) {
    // At a line that starts with CR, whatever follows on it: a redirect then is followed.
    const auto got =
        fetch(https_url("/raw/" + test::b64url("HTTP/1.1 302 Found\r\nLocation: /status/204\r\n\rx: y\r\nbody")));
    ASSERT_TRUE(got.head) << got.head.error();
    // The 204 comes from the redirect's target, so the line starting with CR did end the head. Had
    // it been read as a header line, the result would be an error or the 302 itself.
    EXPECT_EQ(got.head->status, 204);
}

// A server that misbehaves and the error it must lead to. The timing test looks for `error_part`
// inside the message, while the body limit test compares it with the whole message.
struct HostileCase {
    const char* name;
    std::string url;
    const char* error_part;  // part of the expected description
};

TEST(HttpsClient, SilentStalledAndTricklingServersCostABoundedTime) {
    ClientOptions options;
    // The two limits cover different phases. `connect_timeout` ends the handshake that is never
    // answered; `low_speed` ends transfers that stay below 1024 bytes per second for two seconds.
    // One byte every 200 ms is 5 bytes per second, so steady progress does not save the trickling
    // server. No overall limit is set that could end these cases instead.
    options.connect_timeout = std::chrono::milliseconds(1500);
    options.low_speed = {1024, std::chrono::seconds(2)};
    const HostileCase cases[] = {
        {"never answers the TLS handshake", "https://127.0.0.1:" + std::to_string(feed_server().mute) + "/", "imeout"},
        {"no head", https_url("/stallhead"), "too slow"},
        {"body stalls", https_url("/stall"), "too slow"},
        {"a byte every 200 ms", https_url("/trickle/200"), "too slow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = fetch(c.url, options);
        ASSERT_FALSE(got.head);
        EXPECT_NE(got.head.error().find(c.error_part), std::string::npos) << got.head.error();
    }
}

TEST(HttpsClient, TimeOutThatRoundsToZeroStillLimits) {
    ClientOptions options;
    // libcurl reads a time-out of 0 as no limit at all, so passing the value through unchanged
    // would let this slow reply succeed.
    options.timeout = std::chrono::milliseconds(0);
    const auto got = fetch(https_url("/slow/1500/status/200"), options);
    ASSERT_FALSE(got.head);
    EXPECT_NE(got.head.error().find("imeout"), std::string::npos) << got.head.error();
}

TEST(HttpsClient, TimeOutBeyondWhatALongHoldsIsStillATimeOut) {
    // 30 days in milliseconds does not fit the 32-bit long libcurl takes on Windows.
    ClientOptions options;
    // 30 days are 2,592,000,000 ms, above the 32-bit maximum of 2,147,483,647. A plain conversion
    // would wrap to a negative number, which libcurl does not accept as a time-out.
    options.timeout = std::chrono::hours(24 * 30);
    const auto got = fetch(https_url("/status/200"), options);
    ASSERT_TRUE(got.head) << got.head.error();
    EXPECT_EQ(got.head->status, 200);
}

TEST(HttpsClient, BodyLimitRefusesAnnouncedAndStreamedExcess) {
    ClientOptions options;
    // 100 * 1024 is the 102400 in the messages below, and the second member is the name they give
    // the body. The first case announces no length, so the excess shows only while bytes are
    // counted; the other two can be refused from the head, even when no body follows.
    options.body_limit = BodyLimit{100 * 1024, "test reply"};
    const HostileCase cases[] = {
        {"endless chunks", https_url("/endless"), "the test reply is longer than the limit of 102400 bytes"},
        {"endless, announced", https_url("/endless?length=1000000000"),
         "the test reply announces 1000000000 bytes, more than the limit of 102400 bytes"},
        {"announced, then silence", https_url("/announce/5000000000"),
         "the test reply announces 5000000000 bytes, more than the limit of 102400 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = fetch(c.url, options);
        ASSERT_FALSE(got.head);
        EXPECT_EQ(got.head.error(), c.error_part);
        // What was delivered before the refusal must stay within the limit too, so a caller that
        // writes chunks to memory or disk never holds more than it allowed.
        EXPECT_LE(got.body.size(), 100u * 1024);
    }
    // The shift is done in 64 bits because 4 << 30 is 4,294,967,296, which does not fit a 32-bit
    // int. The announced 5,000,000,000 bytes lie just above it, and the message gives this round
    // limit as 4 GiB.
    options.body_limit = BodyLimit{std::uint64_t{4} << 30, "package"};
    EXPECT_EQ(fetch(https_url("/announce/5000000000"), options).head.error(),
              "the package announces 5000000000 bytes, more than the limit of 4 GiB");
    // A body up to the limit, and a stop after the head, are no error.
    options.body_limit = BodyLimit{8, "test reply"};
    // The body is exactly eight bytes long, so the limit is inclusive: reaching it is fine,
    // passing it is not.
    const auto exact = fetch(https_url(test::json_path(R"({"ok":1})")), options);
    ASSERT_TRUE(exact.head) << exact.head.error();
    EXPECT_EQ(exact.body, R"({"ok":1})");
}

TEST(HttpsClient, UnreachableServerGivesTheClientsDescription) {
    // Nothing is expected to listen on port 1 of the loopback address, so the connection is
    // refused without depending on an outside network.
    const auto got = fetch("https://127.0.0.1:1/");
    ASSERT_FALSE(got.head);
    EXPECT_NE(got.head.error().find("onnect"), std::string::npos) << got.head.error();
}

}  // namespace
}  // namespace vantil::net
