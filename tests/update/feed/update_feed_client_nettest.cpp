// The feed client against the loopback servers of tests/support/feed_server.py: each case lists
// its endpoints as scripted paths and what the check must end with.
#include <gtest/gtest.h>

// The case tables leave trailing fields at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "net/url.hpp"
#include "support/feed_server.hpp"
#include "support/test_paths.hpp"
#include "update/feed/update_feed_client.hpp"

namespace vantil::update {
namespace {

using test::b64url;
using test::https_url;
using test::json_path;

// Endpoints reach the client in the URL parser's text form, as the settings reader stores them.
std::string endpoint(const std::string& url) {
    const auto parsed = net::parse_absolute_url(url);
    EXPECT_TRUE(parsed) << url;
    // A function that returns a value cannot use ASSERT_TRUE, so a URL that fails to parse is
    // recorded as a failure and handed on unchanged.
    return parsed ? parsed->text : url;
}

std::string package_url() {
    return https_url("/pkg/app.exe");
}

// A single-package release document.
std::string single(const std::string& version_json) {
    // `version_json` goes in as raw JSON, so the caller supplies the quotes; release() does that
    // for an ordinary version string.
    return R"({"version": )" + version_json + R"(, "url": ")" + package_url() + R"(", "signature": "SIG"})";
}
std::string release(const std::string& version) {
    return single("\"" + version + "\"");
}
std::string entry(const std::string& url) {
    return R"({"url": ")" + url + R"(", "signature": "S-)" + url + "\"}";
}

std::string doc_url(const std::string& json_text) {
    // The document travels in the URL path, so a case states its whole feed within its endpoint
    // list.
    return https_url(json_path(json_text));
}
// Meant to fail at the connection, before there is any HTTP status; nothing is expected to listen
// on port 1.
const std::string kUnreachable = "https://127.0.0.1:1/latest.json";

enum class Outcome { NoUpdate, Offer, Error };

// The tables fill this struct by position, so the order of the fields is part of every case. A new
// field belongs at the end; placed earlier, it would shift the values that follow it, and some
// shifts would still compile.
struct FeedCase {
    std::string name;
    std::vector<std::string> endpoints;
    Outcome outcome;
    // Offer: the version and the chosen key; Error: the kind and (when not empty) the message.
    std::string version_or_message;
    // Left empty, the chosen key is not checked.
    std::string platform_key;
    // Read only for Outcome::Error. Cases with another outcome that set a later field still have
    // to write a kind here to reach it.
    ErrorKind kind = ErrorKind::Http;
    bool allow_downgrades = false;
    // The target an application registers. It replaces the client's own choice of platform keys.
    std::optional<std::string> target;
    net::HeaderList headers;
    std::string current = "2.6.0";
    bool accept_invalid_hostnames = false;
};

// Runs one complete check with a fresh client. The result has three states: an error, an empty
// optional for no update, or an offer.
Result<std::optional<UpdateOffer>> run(const FeedCase& c) {
    UpdateSettings settings;
    // The endpoints are passed on as the case gives them; a case that needs the URL parser's text
    // form calls endpoint() itself.
    settings.endpoints = c.endpoints;
    settings.pubkey = "KEY";
    settings.allow_downgrades = c.allow_downgrades;
    settings.dangerous_accept_invalid_hostnames = c.accept_invalid_hostnames;
    const auto current = SemanticVersion::parse(c.current);
    // Records a bad version but does not stop, and the value is used right below, so each case's
    // `current` must be a valid semantic version.
    EXPECT_TRUE(current);
    auto client = UpdateFeedClient::create({
        .settings = settings,
        .current_version = *current,
        .registration = {.headers = c.headers, .target = c.target},
        .extra_trust_anchor = test::test_ca(),
    });
    // Errors from create() and check() leave by the same way, so a case states what goes wrong and
    // not at which of the two steps. The error is wrapped anew because the two results hold
    // different value types.
    if (!client) return std::unexpected(client.error());
    return client->check();
}

// Returns nothing so that the ASSERT macros can be used. A failed ASSERT leaves only this
// function, and the calling loop goes on with its next case.
void expect(const FeedCase& c) {
    SCOPED_TRACE(c.name);
    const auto result = run(c);
    switch (c.outcome) {
        case Outcome::NoUpdate:
            ASSERT_TRUE(result) << result.error().message;
            // The text after << is evaluated only when the expectation fails, that is when an
            // offer is present, so the empty optional is not dereferenced.
            EXPECT_FALSE(*result) << (*result)->version;
            break;
        case Outcome::Offer:
            ASSERT_TRUE(result) << result.error().message;
            ASSERT_TRUE(*result);
            EXPECT_EQ((*result)->version, c.version_or_message);
            if (!c.platform_key.empty()) {
                EXPECT_EQ((*result)->platform_key, c.platform_key);
            }
            break;
        case Outcome::Error:
            ASSERT_FALSE(result) << (*result ? (*result)->version : "no update");
            // Comparing names instead of enum values makes a failure readable.
            EXPECT_EQ(kind_name(result.error().kind), kind_name(c.kind)) << result.error().message;
            if (!c.version_or_message.empty()) {
                EXPECT_EQ(result.error().message, c.version_or_message);
            }
            break;
    }
}

// Three things can happen at an endpoint. A 204 or a usable document settles the check, whatever
// went wrong earlier. A failed connection, a 404 or 500, or an invalid document sends the client
// to the next endpoint. A 200 whose body is cut short or is no JSON ends the check with an error.
// When the list runs out, a remembered error is returned, and a later 404 does not replace it;
// with nothing but refused statuses the result is ReleaseNotFound.
TEST(UpdateFeedClient, EndpointLoop) {
    // Several cases put a valid 2.7.0 feed after the endpoint that should end the check. A client
    // that wrongly went on would return an offer, and the case would fail.
    const FeedCase cases[] = {
        {"204 ends the check and drops a remembered error",
         {kUnreachable, https_url("/status/204"), doc_url(release("2.7.0"))},
         Outcome::NoUpdate,
         "",
         ""},
        {"unreachable, then 404: the first endpoint's error",
         {kUnreachable, https_url("/status/404")},
         Outcome::Error,
         "",
         "",
         ErrorKind::Http},
        {"all 404 or 500",
         {https_url("/status/404"), https_url("/status/500")},
         Outcome::Error,
         "Could not fetch a valid release JSON from the remote",
         "",
         ErrorKind::ReleaseNotFound},
        {"invalid document, then a valid one",
         {doc_url(R"({"url": "https://x/"})"), doc_url(release("2.7.0"))},
         Outcome::Offer,
         "2.7.0",
         ""},
        {"invalid document alone",
         {doc_url(R"({"url": "https://x/", "signature": "s"})")},
         Outcome::Error,
         "missing field `version`",
         "",
         ErrorKind::ReleaseDocument},
        {"invalid document, then 404: the document's error",
         {doc_url(R"({"version": "2.7.0"})"), https_url("/status/404")},
         Outcome::Error,
         "the `url` field was not set on the updater response",
         "",
         ErrorKind::ReleaseDocument},
        {"HTML page ends the check at once",
         {https_url("/body/" + b64url("<html><body>hi</body></html>")), doc_url(release("2.7.0"))},
         Outcome::Error,
         "",
         "",
         ErrorKind::Http},
        {"empty 200 body is not JSON",
         {https_url("/status/200"), doc_url(release("2.7.0"))},
         Outcome::Error,
         "",
         "",
         ErrorKind::Http},
        {"JSON whatever the content type",
         {https_url("/body/" + b64url(release("2.7.0")) + "?type=text/plain")},
         Outcome::Offer,
         "2.7.0",
         ""},
        {"redirected feed", {https_url("/redirect/3" + json_path(release("2.7.0")))}, Outcome::Offer, "2.7.0", ""},
        {"a body cut short ends the check",
         {https_url("/cut/app.exe"), doc_url(release("2.7.0"))},
         Outcome::Error,
         "",
         "",
         ErrorKind::Http},
    };
    for (const auto& c : cases) expect(c);
}

TEST(UpdateFeedClient, HostileFeeds) {
    const std::string valid = doc_url(release("2.7.0"));
    // The document behind the redirect is a valid release, so only the change from https to http
    // can be the cause of the refusal.
    const std::string plain_feed =
        "http://127.0.0.1:" + std::to_string(test::feed_server().plain) + json_path(release("2.7.0"));
    const std::string too_deep = "the document nests more than 128 levels deep";
    const FeedCase cases[] = {
        {"endless chunked reply ends the check at the limit",
         {https_url("/endless"), valid},
         Outcome::Error,
         "the feed reply is longer than the limit of 8 MiB",
         "",
         ErrorKind::Http},
        {"a reply announcing a terabyte is not read",
         {https_url("/endless?length=1000000000000"), valid},
         Outcome::Error,
         "the feed reply announces 1000000000000 bytes, more than the limit of 8 MiB",
         "",
         ErrorKind::Http},
        {"too deep alone", {https_url("/nested/5000/1")}, Outcome::Error, too_deep, "", ErrorKind::ReleaseDocument},
        {"too deep, then a valid feed", {https_url("/nested/5000/1"), valid}, Outcome::Offer, "2.7.0", ""},
        {"keys repeated at every level",
         {https_url("/nested/100/3000")},
         Outcome::Error,
         "duplicate field `k`",
         "",
         ErrorKind::ReleaseDocument},
        {"an encoding nobody asked for",
         {https_url("/encoded"), valid},
         Outcome::Error,
         "the feed reply is in the content encoding `gzip`, which was not asked for",
         "",
         ErrorKind::Http},
        {"a redirect to plain HTTP alone",
         {https_url("/goto/" + b64url(plain_feed))},
         Outcome::Error,
         "refused a redirect to `" + plain_feed +
             "`: redirects must stay on https unless insecure transport is switched on",
         "",
         ErrorKind::Http},
        {"a redirect to plain HTTP, then a valid feed",
         {https_url("/goto/" + b64url(plain_feed)), valid},
         Outcome::Offer,
         "2.7.0",
         ""},
        {"an over-long endpoint",
         {"https://localhost/" + std::string(net::kMaxUrlLength, 'a')},
         Outcome::Error,
         "URL too long: " + std::to_string(net::kMaxUrlLength + 18) + " bytes (the limit is " +
             std::to_string(net::kMaxUrlLength) + ")",
         "",
         ErrorKind::InvalidUrl},
    };
    for (const auto& c : cases) expect(c);
}

TEST(UpdateFeedClient, AnAnswerThatIsNoJsonSaysWhereItCameFromAndAsWhat) {
    // A feed endpoint that sends to a sign-in page: 302, then an HTML page answered 200.
    const std::string page = "/body/" + b64url("<html><body>Sign in</body></html>") + "?type=text/html";
    // `ending` is the tail of the error message: the URL that finally answered, not the endpoint
    // asked, and the media type it sent. The words `after redirects` appear only when there were
    // some.
    const struct {
        const char* name;
        std::string endpoint;
        std::string ending;
    } cases[] = {
        {"after redirects", https_url("/redirect/2" + page),
         " (the answer came from `" + https_url(page) + "` after redirects, as `text/html`)"},
        {"asked directly", https_url(page), " (the answer came from `" + https_url(page) + "`, as `text/html`)"},
    };
    for (const auto& c : cases) {
        FeedCase feed{c.name, {endpoint(c.endpoint)}, Outcome::Error, "", "", ErrorKind::Http};
        expect(feed);
        // expect() gives nothing back, so the feed is asked a second time to look at the message.
        const auto result = run(feed);
        ASSERT_FALSE(result);
        // Only the two ends of the message are compared; the JSON parser's own account of the
        // fault lies between them.
        EXPECT_TRUE(result.error().message.starts_with("error decoding response body: ")) << result.error().message;
        EXPECT_TRUE(result.error().message.ends_with(c.ending)) << result.error().message;
    }
}

// The running version is 2.6.0 throughout. Without downgrades only a higher version is offered,
// with them also a lower one, but the same version in neither mode. 2.6.0-beta.1 ranks below
// 2.6.0. The build part takes part in the comparison, so 2.6.0+1 counts as newer, unlike the
// precedence rules of Semantic Versioning, which ignore it.
TEST(UpdateFeedClient, VersionRules) {
    // The first case also shows that a single-package release reports the first key the client
    // would look for, although there is no `platforms` object to look in.
    const FeedCase cases[] = {
        {"v prefix", {doc_url(release("v2.7.0"))}, Outcome::Offer, "2.7.0", "windows-x86_64-nsis"},
        {"vv prefix", {doc_url(release("vv2.7.0"))}, Outcome::Offer, "2.7.0", ""},
        {"name for version",
         {doc_url(R"({"name": "v2.7.0", "url": "https://x/a", "signature": "s"})")},
         Outcome::Offer,
         "2.7.0",
         ""},
        {"same version", {doc_url(release("2.6.0"))}, Outcome::NoUpdate, "", ""},
        {"pre-release of the running version", {doc_url(release("2.6.0-beta.1"))}, Outcome::NoUpdate, "", ""},
        {"build part counts", {doc_url(release("2.6.0+1"))}, Outcome::Offer, "2.6.0+1", ""},
        {"older", {doc_url(release("2.5.9"))}, Outcome::NoUpdate, "", ""},
        {"older with downgrades", {doc_url(release("2.5.9"))}, Outcome::Offer, "2.5.9", "", ErrorKind::Http, true},
        {"same with downgrades", {doc_url(release("2.6.0"))}, Outcome::NoUpdate, "", "", ErrorKind::Http, true},
        {"not a semantic version", {doc_url(release("2.7"))}, Outcome::Error, "", "", ErrorKind::ReleaseDocument},
    };
    for (const auto& c : cases) expect(c);
}

// The version is compared before a platform is looked for, so an older release without a Windows
// entry is simply no update. For a newer one the client tries the key with the installer kind,
// then the plain one. A registered target is the only key tried: when it is missing, the two usual
// entries do not help.
TEST(UpdateFeedClient, PlatformSelection) {
    const std::string nsis = "https://p/nsis.exe";
    const std::string plain = "https://p/plain.exe";
    const auto platforms = [](const std::string& version, const std::string& body) {
        return doc_url(R"({"version": ")" + version + R"(", "platforms": {)" + body + "}}");
    };
    // The plain entry stands first in the document, so choosing the nsis one shows that the
    // client's order decides and not the document's.
    const std::string both = "\"windows-x86_64\": " + entry(plain) + ", \"windows-x86_64-nsis\": " + entry(nsis);
    // The message lists the keys in the order they were tried.
    const std::string fallback_message =
        R"(None of the fallback platforms `["windows-x86_64-nsis", "windows-x86_64"]` were found in the response `platforms` object)";
    const FeedCase cases[] = {
        {"kind-specific entry first", {platforms("2.7.0", both)}, Outcome::Offer, "2.7.0", "windows-x86_64-nsis"},
        {"plain entry as fallback",
         {platforms("2.7.0", "\"windows-x86_64\": " + entry(plain))},
         Outcome::Offer,
         "2.7.0",
         "windows-x86_64"},
        {"letter case matters",
         {platforms("2.7.0", "\"Windows-x86_64\": " + entry(plain))},
         Outcome::Error,
         fallback_message,
         "",
         ErrorKind::FallbackPlatformsNotFound},
        {"no Windows entry",
         {platforms("2.7.0", "\"linux-x86_64\": " + entry(plain))},
         Outcome::Error,
         fallback_message,
         "",
         ErrorKind::FallbackPlatformsNotFound},
        {"no Windows entry, older release: no error",
         {platforms("2.5.0", "\"linux-x86_64\": " + entry(plain))},
         Outcome::NoUpdate,
         "",
         ""},
        {"registered target",
         {platforms("2.7.0", both + ", \"custom\": " + entry(nsis))},
         Outcome::Offer,
         "2.7.0",
         "custom",
         ErrorKind::Http,
         false,
         "custom"},
        {"registered target missing",
         {platforms("2.7.0", both)},
         Outcome::Error,
         "the platform `custom` was not found in the response `platforms` object",
         "",
         ErrorKind::PlatformNotFound,
         false,
         "custom"},
        {"registered target, single package",
         {doc_url(release("2.7.0"))},
         Outcome::Offer,
         "2.7.0",
         "custom",
         ErrorKind::Http,
         false,
         "custom"},
    };
    for (const auto& c : cases) expect(c);
}

// Follows one offer through all its fields. The top-level package is complete and would be usable
// alone, so its absence from the offer shows that the platform entry replaced both URL and
// signature.
TEST(UpdateFeedClient, PlatformEntryWinsOverTopLevelPackage) {
    const std::string text = R"({"version": "2.7.0", "url": "https://top/x", "signature": "top", "notes": "N",
        "pub_date": "2026-03-01T10:00:00+01:00", "platforms": {"windows-x86_64": )" +
                             entry("https://p/w.exe") + "}}";
    FeedCase c{"platform entry", {doc_url(text)}, Outcome::Offer, "2.7.0", "windows-x86_64"};
    c.headers = {{"X-Extra", "1"}};
    c.accept_invalid_hostnames = true;
    const auto result = run(c);
    ASSERT_TRUE(result && *result);
    const UpdateOffer& offer = **result;
    EXPECT_EQ(offer.download_url, "https://p/w.exe");
    EXPECT_EQ(offer.signature, "S-https://p/w.exe");
    EXPECT_EQ(offer.notes.value_or(""), "N");
    // The date stays as the feed wrote it and is not converted to UTC.
    EXPECT_EQ(offer.pub_date.value_or(""), "2026-03-01T10:00:00+01:00");
    // The operating system alone, as used for {{target}} in URLs, and not the key that was looked
    // up in `platforms`.
    EXPECT_EQ(offer.target, "windows");
    EXPECT_EQ(offer.current_version, "2.6.0");
    // The offer carries the whole document, including the top-level package that was passed over.
    EXPECT_EQ(offer.release_document, nlohmann::json::parse(text));
    // How the feed was asked, for the download to ask the same way.
    ASSERT_EQ(offer.request.headers.size(), 1u);  // the extra headers, without the feed's own Accept
    EXPECT_TRUE(offer.request.accept_invalid_hostnames);
    // The two switches are separate: accepting other host names does not accept invalid
    // certificates.
    EXPECT_FALSE(offer.request.accept_invalid_certs);
    EXPECT_EQ(offer.request.extra_trust_anchor, test::test_ca());
}

TEST(UpdateFeedClient, AcceptHeader) {
    const std::string ok = json_path(release("2.7.0"));
    // The path holds the header's name and the wanted value in base64url, followed by the path of
    // the feed, so one URL states both the condition and the answer.
    const auto requiring = [&](const std::string& value) { return https_url("/require/Accept/" + b64url(value) + ok); };
    FeedCase defaulted{"default Accept", {requiring("application/json")}, Outcome::Offer, "2.7.0", ""};
    expect(defaulted);
    // Header names are compared without regard to case, so each spelling must replace the default
    // application/json instead of adding a second Accept.
    for (const char* name : {"accept", "ACCEPT", "Accept"}) {
        FeedCase given{
            std::string("given as ") + name, {requiring("application/vnd.feed+json")}, Outcome::Offer, "2.7.0", ""};
        given.headers = {{name, "application/vnd.feed+json"}};
        expect(given);
    }
    // The version at the end is the running one, FeedCase's default of 2.6.0.
    FeedCase user_agent{"user agent",
                        {https_url("/require/User-Agent/" + b64url("vantil-updater/2.6.0") + ok)},
                        Outcome::Offer,
                        "2.7.0",
                        ""};
    expect(user_agent);
}

TEST(UpdateFeedClient, UrlVariables) {
    // Each pair is the path as configured and the path the server received. In the last one the
    // braces are already percent-escaped in the first place and plain in the second, and both are
    // replaced.
    const std::pair<std::string, std::string> cases[] = {
        {"/echo/{{target}}/{{arch}}/{{current_version}}/{{bundle_type}}", "/echo/windows/x86_64/2.6.0/nsis"},
        {"/echo/x?t={{target}}&v={{current_version}}", "/echo/x?t=windows&v=2.6.0"},
        {"/echo/%7B%7Barch%7D%7D/{{arch}}", "/echo/x86_64/x86_64"},
    };
    // The echo feed sends back the received path as the notes and names version 9.9.9, which is
    // newer than the running one, so there is an offer to read the notes from.
    for (const auto& [path, received] : cases) {
        SCOPED_TRACE(path);
        const auto parsed = endpoint(https_url(path));
        FeedCase c{path, {parsed}, Outcome::Offer, "9.9.9", ""};
        const auto result = run(c);
        ASSERT_TRUE(result && *result) << (result ? "no update" : result.error().message);
        EXPECT_EQ((*result)->notes.value_or(""), received);
    }
    // The running version's "+" and bytes outside printable ASCII are escaped.
    FeedCase built{"build part", {endpoint(https_url("/echo/{{current_version}}"))}, Outcome::Offer, "9.9.9", ""};
    // An unescaped `+` is read as a space by many servers when it stands in a query, so it has to
    // arrive as %2B.
    built.current = "2.6.0+build.7";
    const auto result = run(built);
    ASSERT_TRUE(result && *result);
    EXPECT_EQ((*result)->notes.value_or(""), "/echo/2.6.0%2Bbuild.7");
}

// A space in the target does not become a usable URL. Unlike an endpoint that cannot be reached,
// the resulting invalid URL is not passed over: the valid feed in third place is not used.
TEST(UpdateFeedClient, InvalidUrlEndsTheCheck) {
    FeedCase c{"target with a space",
               {https_url("/status/404"), https_url("/{{target}}"), doc_url(release("2.7.0"))},
               Outcome::Error,
               "",
               "",
               ErrorKind::InvalidUrl};
    c.target = "a b";
    expect(c);
}

// The date has no influence on which release is chosen, but a faulty one still makes the whole
// document invalid. The first date has month 13, the second lacks the offset from UTC.
TEST(UpdateFeedClient, PubDateFaults) {
    for (const char* date : {"2026-13-01T00:00:00Z", "2026-03-01T00:00:00"}) {
        SCOPED_TRACE(date);
        const std::string text = R"({"version": "2.7.0", "pub_date": ")" + std::string(date) +
                                 R"(", "url": "https://x/a", "signature": "s"})";
        const auto result = run({"pub_date", {doc_url(text)}, Outcome::Error, "", ""});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, ErrorKind::ReleaseDocument);
        // Only the start is compared; what follows names the particular fault of the date.
        EXPECT_TRUE(result.error().message.starts_with("invalid value for `pub_date`: ")) << result.error().message;
    }
}

TEST(UpdateFeedClient, CreateNeedsEndpointsAndFindsTheExecutableFolder) {
    UpdateSettings settings;
    settings.pubkey = "KEY";
    // An empty endpoint list is refused here already, before any check is started.
    const auto client = UpdateFeedClient::create({.settings = settings, .current_version = {2, 6, 0, {}, {}}});
    ASSERT_FALSE(client);
    EXPECT_EQ(client.error().kind, ErrorKind::NoEndpoints);
    EXPECT_EQ(client.error().message, "Updater does not have any endpoints set.");

    settings.endpoints = {"https://127.0.0.1:1/latest.json"};
    // Creation succeeds although the endpoint is not expected to answer, so it does not depend on
    // a reply. The folder is not given in the arguments either; the client finds it itself.
    const auto made = UpdateFeedClient::create({.settings = settings, .current_version = {2, 6, 0, {}, {}}});
    ASSERT_TRUE(made) << made.error().message;
    EXPECT_FALSE(made->executable_dir().empty());
}

TEST(UpdateFeedClient, VersionInUrls) {
    // Only the `+` changes; dots, hyphens, letters and digits stay as they are.
    EXPECT_EQ(encode_version_for_url("2.6.0-rc.1+b.2"), "2.6.0-rc.1%2Bb.2");
    // Control characters, 0x7F and the bytes from 0x80 up become a percent sign and two upper-case
    // hexadecimal digits, one group for each byte.
    EXPECT_EQ(encode_version_for_url(std::string("a\x01\x7f\x80\xff", 5)), "a%01%7F%80%FF");
}

}  // namespace
}  // namespace vantil::update
