/*
 * Drives the refresh, ticket, exchange and logout calls over HTTP against a scripted local server,
 * and checks both what they send and which error kind comes back. The fixture starts the server
 * and points SSL_CERT_FILE at its certificate before a test builds its client. A test then usually
 * scripts a reply for a path, makes the call and inspects the result or the recorded requests. Two
 * plain tests at the end do without the fixture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include <lumox/settings.h>

#include "clock_slack.h"
#include "platform_server_fixture.h"
#include "shared-signin/net/http_client.h"
#include "shared-signin/net/platform_calls.h"
#include "shared-signin/net/signin_context.h"

namespace {

using namespace lumox::signin;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

const std::string kBase(lumox::settings::platform_base_url);
const std::string kRefresh = "Rt-0123456789abcdef";
const std::string kAccess = "Acc.0123456789";
// Exactly 16 characters, the shortest ticket mint_ticket accepts, so cutting one off gives the
// longest that is too short.
const std::string kTicket16 = "T123456789abcdef";

class PlatformCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    server_ = lx_test::PlatformServer::start(&error);
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use server_
    // without a null check.
    ASSERT_TRUE(server_) << error;
    // The sign-in client takes its extra trusted roots from the environment.
    setenv("SSL_CERT_FILE", server_->ca_file().c_str(), 1);
    unsetenv("SSL_CERT_DIR");
  }
  void TearDown() override { unsetenv("SSL_CERT_FILE"); }

  // The connect-to entries lead the platform's host name to the local server, so the tests keep
  // the real base address and Host header. It dereferences server_, so it must not be called
  // before SetUp has run.
  lx::http::Client client() { return signin_http_client(server_->connect_to()); }

  // The one request the server saw, or null.
  json only_request() {
    json seen = server_->requests();
    EXPECT_EQ(seen.size(), 1u);
    // The size check above does not stop the test, so a wrong count yields a null json here and
    // not an index out of range.
    return seen.size() == 1 ? seen[0] : json();
  }

  std::unique_ptr<lx_test::PlatformServer> server_;
};

// Which kind each call gives for a scripted reply.
struct ReplyCase {
  const char* name;
  int status;
  const char* body;  // the reply body as text
  NetErrorKind want;
};

// The 403 and 500 bodies hold all that refresh and ticket look for, so the status alone has to
// fail them. 204 lies in the success range and fails later, since an empty body is not JSON.
const ReplyCase kFailureCases[] = {
    {"403 with a JSON body", 403, R"({"token":"a","refreshToken":"b","ticket":"T123456789abcdef"})", NetErrorKind::Refused},
    {"401", 401, "", NetErrorKind::Refused},
    {"500 with a JSON body", 500, R"({"token":"a","refreshToken":"b","ticket":"T123456789abcdef"})", NetErrorKind::Unavailable},
    {"302", 302, "", NetErrorKind::Unavailable},
    {"404", 404, "{}", NetErrorKind::Unavailable},
    {"200 with the text ok", 200, "ok", NetErrorKind::BadReply},
    {"204 with an empty body", 204, "", NetErrorKind::BadReply},
    {"200 with an array", 200, R"([{"token":"a","refreshToken":"b","ticket":"T123456789abcdef"}])", NetErrorKind::BadReply},
    {"200 with an empty object", 200, "{}", NetErrorKind::BadReply},
    {"200 with trailing text", 200, R"({"token":"a","refreshToken":"b","ticket":"T123456789abcdef"} x)", NetErrorKind::BadReply},
};

TEST_F(PlatformCallsTest, FailureKindsForEveryCall) {
  lx::http::Client c = client();
  for (const auto& rc : kFailureCases) {
    for (const char* path : {"/api/auth/refresh", "/api/sso/ticket", "/api/sso/client-session"}) {
      ASSERT_TRUE(server_->script({{"path", path}, {"status", rc.status}, {"body", rc.body}}));
    }
    auto refreshed = refresh_session(c, kBase, kRefresh);
    ASSERT_FALSE(refreshed.ok()) << rc.name;
    EXPECT_EQ(refreshed.error(), rc.want) << "refresh, " << rc.name;
    auto ticket = mint_ticket(c, kBase, kAccess);
    ASSERT_FALSE(ticket.ok()) << rc.name;
    EXPECT_EQ(ticket.error(), rc.want) << "ticket, " << rc.name;
    auto session = exchange_ticket(c, kBase, kTicket16);
    ASSERT_FALSE(session.ok()) << rc.name;
    EXPECT_EQ(session.error(), rc.want) << "exchange, " << rc.name;
  }
}

TEST_F(PlatformCallsTest, RefreshNeedsTwoStrings) {
  lx::http::Client c = client();
  struct Case { json reply; bool ok; };
  // Unknown members are ignored, and an empty token passes because only presence and type count
  // here. A missing member, a number and null all fail.
  const Case cases[] = {
      {{{"token", "new-access"}, {"refreshToken", "new-refresh"}, {"extra", 1}}, true},
      {{{"token", ""}, {"refreshToken", "x"}}, true},  // no length test at this point
      {{{"token", "a"}}, false},
      {{{"token", 5}, {"refreshToken", "x"}}, false},
      {{{"token", "a"}, {"refreshToken", nullptr}}, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& cs = cases[i];
    ASSERT_TRUE(server_->script({{"path", "/api/auth/refresh"}, {"json", cs.reply}}));
    auto r = refresh_session(c, kBase, kRefresh);
    ASSERT_EQ(r.ok(), cs.ok) << "case " << i;
    if (!r.ok()) {
      EXPECT_EQ(r.error(), NetErrorKind::BadReply);
    } else {
      // On failure EXPECT_TRUE reports only the expression and its false value, where EXPECT_EQ
      // would print the tokens.
      EXPECT_TRUE(r->token == cs.reply["token"] && r->refresh_token == cs.reply["refreshToken"]);
    }
  }
}

TEST_F(PlatformCallsTest, TicketOfSixteenBytesToEightKiB) {
  lx::http::Client c = client();
  ASSERT_TRUE(server_->script({{"path", "/api/sso/ticket"}, {"json", {{"ticket", kTicket16.substr(0, 15)}}}}));
  auto short_one = mint_ticket(c, kBase, kAccess);
  ASSERT_FALSE(short_one.ok());
  EXPECT_EQ(short_one.error(), NetErrorKind::BadReply);

  ASSERT_TRUE(server_->script({{"path", "/api/sso/ticket"}, {"json", {{"ticket", kTicket16}}}}));
  auto ok = mint_ticket(c, kBase, kAccess);
  ASSERT_TRUE(ok.ok());
  EXPECT_TRUE(ok.value() == kTicket16);

  // The number has 19 digits, which as text would fit the length range, so it must fail on its
  // type.
  ASSERT_TRUE(server_->script({{"path", "/api/sso/ticket"}, {"json", {{"ticket", 1234567890123456789}}}}));
  EXPECT_FALSE(mint_ticket(c, kBase, kAccess).ok());

  // An address this long loads in no window: 8 KiB is the most a ticket may hold.
  const std::string longest(8 * 1024, 'T');
  ASSERT_TRUE(server_->script({{"path", "/api/sso/ticket"}, {"json", {{"ticket", longest}}}}));
  auto at_cap = mint_ticket(c, kBase, kAccess);
  ASSERT_TRUE(at_cap.ok());
  EXPECT_EQ(at_cap->size(), longest.size());
  // The first size is 8193, one past the cap. The second leaves 64 bytes for the JSON around the
  // ticket, which keeps the whole body under 4 MiB. Writing size_t{4} gives both entries the
  // single type a braced range needs.
  for (size_t size : {longest.size() + 1, size_t{4} * 1024 * 1024 - 64}) {
    ASSERT_TRUE(server_->script({{"path", "/api/sso/ticket"}, {"json", {{"ticket", std::string(size, 'T')}}}}));
    auto too_long = mint_ticket(c, kBase, kAccess);
    ASSERT_FALSE(too_long.ok()) << size;
    EXPECT_EQ(too_long.error(), NetErrorKind::BadReply) << size;
  }
}

TEST_F(PlatformCallsTest, ExchangeNeedsANonEmptyUserIdString) {
  lx::http::Client c = client();
  struct Case { const char* name; json reply; bool ok; };
  // Each later row spoils one part of a complete reply. The id must already be a string, so 42
  // fails and is not turned into text.
  const Case cases[] = {
      {"complete", {{"user", {{"id", "u-42"}, {"name", "x"}}}, {"token", "acc"}, {"refreshToken", "ref"}}, true},
      {"id a number", {{"user", {{"id", 42}}}, {"token", "acc"}, {"refreshToken", "ref"}}, false},
      {"id empty", {{"user", {{"id", ""}}}, {"token", "acc"}, {"refreshToken", "ref"}}, false},
      {"user a string", {{"user", "u-42"}, {"token", "acc"}, {"refreshToken", "ref"}}, false},
      {"no user", {{"token", "acc"}, {"refreshToken", "ref"}}, false},
      {"no refreshToken", {{"user", {{"id", "u-42"}}}, {"token", "acc"}}, false},
      {"token not a string", {{"user", {{"id", "u-42"}}}, {"token", true}, {"refreshToken", "ref"}}, false},
  };
  for (const auto& cs : cases) {
    ASSERT_TRUE(server_->script({{"path", "/api/sso/client-session"}, {"json", cs.reply}}));
    auto r = exchange_ticket(c, kBase, kTicket16);
    ASSERT_EQ(r.ok(), cs.ok) << cs.name;
    if (!r.ok()) {
      EXPECT_EQ(r.error(), NetErrorKind::BadReply) << cs.name;
    } else {
      EXPECT_EQ(r->user_id, "u-42");
      EXPECT_TRUE(r->token == "acc" && r->refresh_token == "ref");
    }
  }
}

TEST_F(PlatformCallsTest, RequestsAsTheServerSeesThem) {
  lx::http::Client c = client();
  struct Case {
    const char* path;
    // The lambdas hold the client by reference, so they must run before it goes out of scope.
    std::function<void()> call;
    std::string body;
    std::optional<std::string> authorization;
  };
  // Bodies are compared as text, so member order and spacing count: "everywhere" comes before
  // "refreshToken". The spaces around the access token must arrive untouched, which is why
  // "Bearer" is followed by two. A nullopt means the header must be absent.
  const Case cases[] = {
      {"/api/auth/refresh", [&] { (void)refresh_session(c, kBase, kRefresh); }, R"({"refreshToken":")" + kRefresh + "\"}",
       std::nullopt},
      {"/api/sso/ticket", [&] { (void)mint_ticket(c, kBase, " " + kAccess + " "); }, R"({"panel":"quon-desktop"})",
       "Bearer  " + kAccess + " "},
      {"/api/sso/client-session", [&] { (void)exchange_ticket(c, kBase, kTicket16); }, R"({"ticket":")" + kTicket16 + "\"}",
       std::nullopt},
      {"/api/auth/logout", [&] { post_logout(c, kBase, kRefresh); }, R"({"everywhere":true,"refreshToken":")" + kRefresh + "\"}",
       std::nullopt},
  };
  for (const auto& cs : cases) {
    // Drops the requests of the row before, as only_request accepts exactly one.
    ASSERT_TRUE(server_->reset());
    cs.call();
    json r = only_request();
    EXPECT_EQ(r["method"], "POST") << cs.path;
    EXPECT_EQ(r["path"], cs.path);
    EXPECT_EQ(r["query"], "") << cs.path;
    EXPECT_TRUE(r["body"] == cs.body) << cs.path << ": the body differs";
    EXPECT_EQ(lx_test::header_of(r, "Host"), "app.lumox.example") << cs.path;
    EXPECT_EQ(lx_test::header_of(r, "Content-Type"), "application/json") << cs.path;
    EXPECT_EQ(lx_test::header_of(r, "User-Agent"), "LumoxDesktop-Signin/0.1.0") << cs.path;
    EXPECT_TRUE(lx_test::header_of(r, "Authorization") == cs.authorization) << cs.path << ": the bearer header differs";
  }
}

TEST_F(PlatformCallsTest, AccessTokenThatCannotFormAHeaderIsNotSent) {
  lx::http::Client c = client();
  // All four hold control characters that have no place in a header value; after the CRLF, the
  // rest would read as a header of its own. The NUL case needs its explicit length, or the string
  // would end after "a".
  for (std::string bad : {kAccess + "\n", kAccess + "\r\nX-Injected: 1", std::string("a\0b", 3), kAccess + "\x1b"}) {
    auto r = mint_ticket(c, kBase, bad);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), NetErrorKind::Unavailable);
  }
  EXPECT_TRUE(server_->requests().empty());
}

TEST_F(PlatformCallsTest, TextThatIsNotUtf8CannotBeSent) {
  lx::http::Client c = client();
  // The byte 0xff occurs nowhere in valid UTF-8, so this token cannot go into a JSON body. The
  // failure counts as Unavailable although nothing was sent.
  auto r = refresh_session(c, kBase, "bad\xff" + kRefresh);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), NetErrorKind::Unavailable);
  post_logout(c, kBase, "bad\xff");
  EXPECT_TRUE(server_->requests().empty());
}

TEST_F(PlatformCallsTest, LogoutIgnoresEveryOutcome) {
  lx::http::Client c = client();
  for (int status : {401, 403, 500, 200}) {
    ASSERT_TRUE(server_->script({{"path", "/api/auth/logout"}, {"status", status}, {"body", "not json"}}));
    post_logout(c, kBase, kRefresh);
  }
  // Four calls, four requests: a failed logout is not tried again, even after a 500.
  EXPECT_EQ(server_->requests().size(), 4u);
}

TEST_F(PlatformCallsTest, ReplyAfterNineSecondsIsUnavailableAfterEight) {
  ASSERT_TRUE(server_->script({{"path", "/api/auth/refresh"}, {"delay", 9}, {"json", {{"token", "a"}, {"refreshToken", "b"}}}}));
  lx::http::Client c = client();
  auto start = Clock::now();
  auto r = refresh_session(c, kBase, kRefresh);
  auto took = Clock::now() - start;
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), NetErrorKind::Unavailable);
  EXPECT_GE(took, 8s - lx_test::kClockSlack);
  // This bound lies below the server's 9 seconds, so the client must have given up by itself and
  // not waited for the reply.
  EXPECT_LT(took, 8800ms);
}

TEST_F(PlatformCallsTest, BodyAfterNineSecondsIsABadReplyAfterEight) {
  // Only the body is held back. The status has already come in, so running out of time now counts
  // as BadReply and not as Unavailable.
  ASSERT_TRUE(server_->script({{"path", "/api/sso/ticket"}, {"body_delay", 9}, {"json", {{"ticket", kTicket16}}}}));
  lx::http::Client c = client();
  auto start = Clock::now();
  auto r = mint_ticket(c, kBase, kAccess);
  auto took = Clock::now() - start;
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), NetErrorKind::BadReply);
  EXPECT_GE(took, 8s - lx_test::kClockSlack);
  EXPECT_LT(took, 8800ms);
}

TEST_F(PlatformCallsTest, TrustedRootsComeFromSslCertFile) {
  // SetUp has set the variable, so it must go before this client is made.
  unsetenv("SSL_CERT_FILE");
  lx::http::Client untrusting = client();
  auto refused = refresh_session(untrusting, kBase, kRefresh);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), NetErrorKind::Unavailable);

  setenv("SSL_CERT_FILE", server_->ca_file().c_str(), 1);
  lx::http::Client trusting = client();
  // Nothing is scripted here, so this relies on the server's default answer to refresh being a
  // usable one.
  EXPECT_TRUE(refresh_session(trusting, kBase, kRefresh).ok());
  // One request from two calls: the first ended before any HTTP request reached the server.
  EXPECT_EQ(server_->requests().size(), 1u);
}

TEST_F(PlatformCallsTest, FallbackClientWhenTheFirstCannotBeMade) {
  auto o = signin_client_options();
  o.user_agent = "broken\nagent";  // makes the first client impossible
  o.connect_to = server_->connect_to();
  // The fallback keeps connect_to, or the call below would not reach the local server, but it
  // drops the user agent and the connect limit and allows 30 seconds in total.
  lx::http::Client c = client_with_fallback(o);
  EXPECT_EQ(c.options().total_limit, std::chrono::milliseconds(30s));
  EXPECT_FALSE(c.options().connect_limit);
  EXPECT_FALSE(c.options().user_agent);
  ASSERT_TRUE(refresh_session(c, kBase, kRefresh).ok());
  json r = only_request();
  EXPECT_EQ(lx_test::header_of(r, "User-Agent"), std::nullopt);
}

TEST_F(PlatformCallsTest, SigninContextDefaults) {
  SigninContext ctx = make_signin_context({kBase, std::string(lumox::settings::vault_service_name)}, "/some/dir");
  EXPECT_EQ(ctx.dir, "/some/dir");
  EXPECT_EQ(ctx.vault.user, "shared");
  EXPECT_EQ(ctx.lock_wait, 3s);
  EXPECT_EQ(ctx.client.options().connect_limit, std::chrono::milliseconds(4s));
  // Head and body have separate limits, and the two delay tests above each run into one of them.
  EXPECT_EQ(ctx.client.options().head_limit, std::chrono::milliseconds(8s));
  EXPECT_EQ(ctx.client.options().body_limit, std::chrono::milliseconds(8s));
  EXPECT_EQ(ctx.client.options().user_agent, std::optional<std::string>("LumoxDesktop-Signin/0.1.0"));
}

TEST(PlatformCalls, RefusedConnectionIsUnavailable) {
  lx::http::Client c = signin_http_client({"app.lumox.example:443:127.0.0.1:1"});
  auto r = refresh_session(c, kBase, kRefresh);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), NetErrorKind::Unavailable);
  post_logout(c, kBase, kRefresh);  // returns all the same
}

TEST(PlatformCalls, ReadJsonReplyOrder) {
  using lx::http::Reply;
  struct Case { Reply reply; std::optional<NetErrorKind> want; };
  // The fields are status, body and an optional read error. The rows pin the order of checks: 401
  // and 403 first, then anything outside 200 to 299, then a cut body, then parsing, so a 403 with
  // a cut body is Refused. Arrays and plain strings pass here, though the three calls reject an
  // array, so the demand for an object comes after this step. A byte order mark fails, although
  // nlohmann's parser by itself would skip it.
  const Case cases[] = {
      {Reply{403, "", std::string("cut")}, NetErrorKind::Refused},
      {Reply{401, "{}", std::nullopt}, NetErrorKind::Refused},
      {Reply{199, "{}", std::nullopt}, NetErrorKind::Unavailable},
      {Reply{300, "{}", std::nullopt}, NetErrorKind::Unavailable},
      {Reply{200, "", std::string("cut")}, NetErrorKind::BadReply},
      {Reply{299, " [1, 2] \n", std::nullopt}, std::nullopt},
      {Reply{200, "\"text\"", std::nullopt}, std::nullopt},
      {Reply{200, "\xEF\xBB\xBF{}", std::nullopt}, NetErrorKind::BadReply},
      {Reply{200, "{\"a\":\"\xff\"}", std::nullopt}, NetErrorKind::BadReply},
  };
  for (const auto& c : cases) {
    auto r = read_json_reply(c.reply);
    EXPECT_EQ(r.ok(), !c.want.has_value()) << c.reply.status << " " << c.reply.body;
    // Both must hold, since a mismatch above does not stop the loop and reading an empty optional
    // is undefined.
    if (!r.ok() && c.want) {
      EXPECT_EQ(r.error(), *c.want) << c.reply.status << " " << c.reply.body;
    }
  }
}

}  // namespace
