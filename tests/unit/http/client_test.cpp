/*
 * Posts requests over TLS to a scripted local server and checks what arrives there, what comes
 * back and how long it takes. The fixture starts a server for each of its tests and supplies
 * options that trust its certificate and lead the connection to it, so the URLs can keep an
 * ordinary host name. A test sets its script before it posts and reads the server's record of
 * requests afterwards. Failures come in two kinds: without a usable head the whole result is an
 * error, while a late or oversized body leaves the status readable and sets body_error. The last
 * tests work without that server.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "clock_slack.h"
#include "http/client.h"
#include "platform_server_fixture.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using lx::http::Client;
using lx::http::ClientOptions;

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    server_ = lx_test::PlatformServer::start(&error);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use server_
    // without checking it.
    ASSERT_TRUE(server_) << error;
  }

  // The limits here are wide enough not to interfere; a test about one limit lowers it in its own
  // copy. connect_to sends the host and port of the URL to the local server, while the certificate
  // is still checked against the name in the URL.
  ClientOptions options() const {
    ClientOptions o;
    o.connect_limit = 4s;
    o.head_limit = 8s;
    o.body_limit = 8s;
    o.ca.ca_file = server_->ca_file();
    o.connect_to = server_->connect_to();
    return o;
  }

  Client client(const ClientOptions& o) {
    auto c = Client::make(o);
    EXPECT_TRUE(c.ok()) << c.error();
    return std::move(c).value();
  }

  std::unique_ptr<lx_test::PlatformServer> server_;
};

const char* kUrl = "https://app.lumox.example/echo";

TEST_F(HttpClientTest, PostsTheBodyWithTheGivenHeaders) {
  ASSERT_TRUE(server_->script({{"path", "/echo"}, {"status", 201}, {"body", "made"}}));
  auto o = options();
  o.user_agent = "Tester/1.0";
  Client c = client(o);
  std::string big(3000, 'x');  // large enough that libcurl would otherwise ask for 100-continue
  // An empty value needs care with libcurl, which reads "X-Empty:" as an order to leave the header
  // out.
  auto reply = c.post(kUrl, big, "application/json", {{"X-One", "1"}, {"X-Empty", ""}});
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply->status, 201);
  EXPECT_EQ(reply->body, "made");
  EXPECT_FALSE(reply->body_error);

  auto seen = server_->requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["method"], "POST");
  EXPECT_EQ(seen[0]["path"], "/echo");
  EXPECT_EQ(seen[0]["body"], big);
  EXPECT_EQ(lx_test::header_of(seen[0], "Content-Type"), "application/json");
  EXPECT_EQ(lx_test::header_of(seen[0], "User-Agent"), "Tester/1.0");
  EXPECT_EQ(lx_test::header_of(seen[0], "X-One"), "1");
  // An empty string means the header arrived without a value; nullopt, as for Expect below, means
  // it did not arrive.
  EXPECT_EQ(lx_test::header_of(seen[0], "X-Empty"), "");
  EXPECT_EQ(lx_test::header_of(seen[0], "Expect"), std::nullopt);
  // The name from the URL, not the local address that was really connected to.
  EXPECT_EQ(lx_test::header_of(seen[0], "Host"), "app.lumox.example");
}

TEST_F(HttpClientTest, SecondRequestOnTheSameClientWorks) {
  Client c = client(options());
  for (int i = 0; i < 3; ++i) {
    // No script is set here: the server answers this path with 200 by itself.
    auto reply = c.post("https://app.lumox.example/api/sso/ticket", "{}", "application/json");
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(reply->status, 200);
  }
  EXPECT_EQ(server_->requests().size(), 3u);
}

// The ticket call right after the refresh must not pay for a new TCP and TLS setup.
TEST_F(HttpClientTest, RequestsOfOneClientShareAConnection) {
  Client c = client(options());
  ASSERT_TRUE(c.post("https://app.lumox.example/api/auth/refresh", "{}", "application/json").ok());
  ASSERT_TRUE(c.post("https://app.lumox.example/api/sso/ticket", "{}", "application/json").ok());
  auto seen = server_->requests();
  ASSERT_EQ(seen.size(), 2u);
  // A second connection would come from another local port, so equal ports stand for one
  // connection.
  EXPECT_EQ(seen[0]["port"], seen[1]["port"]);
}

// libcurl would send the request again on a new connection when a kept one closes without a
// reply; a one-time ticket must reach the server at most once.
TEST_F(HttpClientTest, RequestIsNotSentAgainWhenAKeptConnectionDrops) {
  Client c = client(options());
  // Leaves an open connection behind. Without this request the drop would hit a new connection,
  // which is not the case under test.
  ASSERT_TRUE(c.post("https://app.lumox.example/api/auth/refresh", "{}", "application/json").ok());
  // With "times" at 1 the drop is used up by the first ticket request, so the later one to the
  // same path gets a normal answer.
  ASSERT_TRUE(server_->script({{"path", "/api/sso/ticket"}, {"drop", true}, {"times", 1}}));
  auto reply = c.post("https://app.lumox.example/api/sso/ticket", "{}", "application/json");
  EXPECT_FALSE(reply.ok());
  auto seen = server_->requests();
  // One refresh and one ticket; a third entry would mean the ticket was sent twice. This has to be
  // counted before the next post adds its own.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1]["path"], "/api/sso/ticket");
  // The client stays usable: its next request goes out on a new connection.
  auto next = c.post("https://app.lumox.example/api/sso/ticket", "{}", "application/json");
  ASSERT_TRUE(next.ok()) << next.error();
  EXPECT_EQ(next->status, 200);
}

TEST_F(HttpClientTest, NoUserAgentUnlessGiven) {
  Client c = client(options());
  ASSERT_TRUE(c.post(kUrl, "{}", "application/json").ok());
  auto seen = server_->requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(lx_test::header_of(seen[0], "User-Agent"), std::nullopt);
}

TEST_F(HttpClientTest, HeadLimitCutsASlowReply) {
  // The reply is held back for 3 s, far beyond both the 1 s limit and the 1.8 s bound below.
  // Ending in between therefore shows that the limit cut the wait.
  ASSERT_TRUE(server_->script({{"path", "/echo"}, {"delay", 3}, {"body", "late"}}));
  auto o = options();
  o.head_limit = 1s;
  Client c = client(o);
  auto start = Clock::now();
  auto reply = c.post(kUrl, "{}", "application/json");
  auto took = Clock::now() - start;
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "waiting for the reply took longer than 1000 ms");
  // The lower bound is loosened a little because the timer behind the limit and this clock need
  // not agree exactly.
  EXPECT_GE(took, 1s - lx_test::kClockSlack);
  EXPECT_LT(took, 1800ms);
}

TEST_F(HttpClientTest, BodyLimitCountsFromTheHead) {
  // 0.7 s until the head and 0.7 s more for the body: under each limit of 1 s, over it together.
  ASSERT_TRUE(server_->script({{"path", "/echo"}, {"delay", 0.7}, {"body_delay", 0.7}, {"body", "fine"}}));
  auto o = options();
  o.head_limit = 1s;
  o.body_limit = 1s;
  Client c = client(o);
  auto reply = c.post(kUrl, "{}", "application/json");
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply->body, "fine");
  EXPECT_FALSE(reply->body_error);

  // Now the head comes at once and only the body is late. The result is therefore ok with status
  // 200, the timeout is told in body_error and the body stays empty.
  ASSERT_TRUE(server_->script({{"path", "/echo"}, {"body_delay", 3}, {"body", "late"}}));
  auto start = Clock::now();
  auto slow = c.post(kUrl, "{}", "application/json");
  auto took = Clock::now() - start;
  ASSERT_TRUE(slow.ok()) << slow.error();
  EXPECT_EQ(slow->status, 200);
  // Fatal, because the next line dereferences the optional.
  ASSERT_TRUE(slow->body_error);
  EXPECT_EQ(*slow->body_error, "reading the reply body took longer than 1000 ms");
  EXPECT_TRUE(slow->body.empty());
  EXPECT_GE(took, 1s - lx_test::kClockSlack);
  EXPECT_LT(took, 1800ms);
}

TEST_F(HttpClientTest, BodyOfAFailureStatusIsNotAwaited) {
  // The 5 s delay is below the 8 s body limit, so waiting for the body would take about 5 s
  // without any error. Finishing within 2 s shows that the client did not wait.
  ASSERT_TRUE(server_->script({{"path", "/echo"}, {"status", 500}, {"body_delay", 5}, {"body", "{}"}}));
  Client c = client(options());
  auto start = Clock::now();
  auto reply = c.post(kUrl, "{}", "application/json");
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply->status, 500);
  EXPECT_LT(Clock::now() - start, 2s);
}

TEST_F(HttpClientTest, TotalLimitOfTheFallbackSettings) {
  ASSERT_TRUE(server_->script({{"path", "/echo"}, {"delay", 3}}));
  // Built by hand instead of with options(), so only the total limit is set and it alone has to
  // end the 3 s wait.
  ClientOptions o;
  o.total_limit = 1s;
  o.ca.ca_file = server_->ca_file();
  o.connect_to = server_->connect_to();
  Client c = client(o);
  auto start = Clock::now();
  auto reply = c.post(kUrl, "{}", "application/json");
  ASSERT_FALSE(reply.ok());
  EXPECT_LT(Clock::now() - start, 2s);
}

TEST_F(HttpClientTest, OversizedBodyIsABodyError) {
  ASSERT_TRUE(server_->script({{"path", "/echo"}, {"body", std::string(100, 'b')}}));
  auto o = options();
  // The body has 100 bytes against a limit of 10. It is dropped as a whole, not cut to its first
  // 10 bytes, and the request itself still counts as ok.
  o.max_body_bytes = 10;
  Client c = client(o);
  auto reply = c.post(kUrl, "{}", "application/json");
  ASSERT_TRUE(reply.ok()) << reply.error();
  ASSERT_TRUE(reply->body_error);
  EXPECT_TRUE(reply->body.empty());
}

TEST_F(HttpClientTest, DroppedConnectionIsAnError) {
  // The drop hits the first request on a new connection here, unlike the kept connection tested
  // above.
  ASSERT_TRUE(server_->script({{"path", "/echo"}, {"drop", true}}));
  Client c = client(options());
  auto reply = c.post(kUrl, "{}", "application/json");
  EXPECT_FALSE(reply.ok());
}

TEST_F(HttpClientTest, HeaderValueWithALineBreakIsNotSentAndNotQuoted) {
  Client c = client(options());
  const std::string secret = "s3cr3t-value";
  // Each ending is appended to the value: a line break that would start a header of its own, a
  // bare line feed, another control character and DEL. The error must not repeat the value, as
  // such texts tend to end up in logs.
  for (const char* bad : {"\r\nX-Injected: 1", "\n", "a\x01", "\x7f"}) {
    auto reply = c.post(kUrl, "{}", "application/json", {{"Authorization", secret + bad, true}});
    ASSERT_FALSE(reply.ok());
    EXPECT_TRUE(reply.error().find(secret) == std::string::npos) << "the error text quotes the value";
  }
  // A tab is a control character too, but HTTP allows it inside a header value, so this request
  // must pass.
  auto tab = c.post(kUrl, "{}", "application/json", {{"X-Tab", "a\tb"}});
  EXPECT_TRUE(tab.ok());
  EXPECT_FALSE(c.post(kUrl, "{}", "application/json", {{"Bad Name", "x"}}).ok());
  EXPECT_EQ(server_->requests().size(), 1u) << "only the request with the tab may arrive";
}

TEST_F(HttpClientTest, UntrustedCertificateIsRefused) {
  auto o = options();
  // Takes away the test server's CA file, so the issuer of its certificate is unknown. The
  // handshake fails before any request is written, hence the empty record.
  o.ca = {};
  Client c = client(o);
  EXPECT_FALSE(c.post(kUrl, "{}", "application/json").ok());
  EXPECT_TRUE(server_->requests().empty());
}

TEST_F(HttpClientTest, HostNameMustMatchTheCertificate) {
  auto o = options();
  // Leads another host name to the same server. The CA is still trusted, so the name is the only
  // thing that does not match.
  o.connect_to = {"app.other.example:443:127.0.0.1:" + std::to_string(server_->port())};
  Client c = client(o);
  EXPECT_FALSE(c.post("https://app.other.example/echo", "{}", "application/json").ok());
  EXPECT_TRUE(server_->requests().empty());
}

TEST_F(HttpClientTest, TrustedRootsFromTheEnvironment) {
  // A null pointer means the variable is unset. The row with "" shows that a variable set to
  // nothing gives no trusted roots either.
  struct Case { const char* file; const char* dir; bool trusted; };
  // These strings must outlive the table, which keeps pointers into them.
  const std::string file = server_->ca_file(), dir = server_->ca_dir();
  const Case cases[] = {
      {file.c_str(), nullptr, true},
      {nullptr, dir.c_str(), true},
      {"", nullptr, false},
      {nullptr, nullptr, false},
  };
  for (const auto& cs : cases) {
    // The last argument lets setenv replace the value from the row before; the other branch
    // removes such a leftover.
    cs.file ? setenv("SSL_CERT_FILE", cs.file, 1) : unsetenv("SSL_CERT_FILE");
    cs.dir ? setenv("SSL_CERT_DIR", cs.dir, 1) : unsetenv("SSL_CERT_DIR");
    auto o = options();
    // Read after the variables are set, and put in place of the CA file that options() filled in.
    o.ca = lx::http::ca_settings_from_environment();
    Client c = client(o);
    auto reply = c.post(kUrl, "{}", "application/json");
    EXPECT_EQ(reply.ok(), cs.trusted) << "SSL_CERT_FILE=" << (cs.file ? cs.file : "(unset)")
                                      << " SSL_CERT_DIR=" << (cs.dir ? cs.dir : "(unset)");
  }
  // The environment belongs to the whole process, so later tests would see these values.
  unsetenv("SSL_CERT_FILE");
  unsetenv("SSL_CERT_DIR");
}

// The proxy is fixed when the client is made: a proxy variable set afterwards (on another
// thread, say) changes nothing, and so does one that was never read.
TEST_F(HttpClientTest, ProxyIsReadOnceWhenTheClientIsMade) {
  const char* kNames[] = {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"};
  // Clears whatever the machine running the tests has set, so the first row really starts with
  // nothing.
  for (const char* n : kNames) unsetenv(n);
  struct Case { std::vector<std::pair<const char*, const char*>> env; lx::http::ProxySettings want; };
  const Case cases[] = {
      {{}, {"", ""}},
      {{{"HTTPS_PROXY", "http://upper:1"}, {"ALL_PROXY", "http://all:1"}}, {"http://upper:1", ""}},
      {{{"https_proxy", "http://lower:1"}, {"HTTPS_PROXY", "http://upper:1"}}, {"http://lower:1", ""}},
      {{{"https_proxy", ""}, {"all_proxy", "http://all:1"}, {"NO_PROXY", "app.lumox.example"}},
       {"http://all:1", "app.lumox.example"}},
      {{{"no_proxy", ""}, {"NO_PROXY", "x"}}, {"", ""}},
  };
  for (const auto& c : cases) {
    for (const auto& [n, v] : c.env) setenv(n, v, 1);
    auto got = lx::http::proxy_settings_from_environment();
    EXPECT_EQ(got.proxy, c.want.proxy);
    EXPECT_EQ(got.no_proxy, c.want.no_proxy);
    for (const char* n : kNames) unsetenv(n);
  }

  auto o = options();
  // The loop has just cleared all six names, so the client is made without a proxy.
  o.proxy = lx::http::proxy_settings_from_environment();
  Client c = client(o);
  // A proxy where nothing listens: the request would fail if the client looked again.
  setenv("https_proxy", "http://127.0.0.1:9", 1);
  setenv("all_proxy", "http://127.0.0.1:9", 1);
  auto reply = c.post(kUrl, "{}", "application/json");
  // Cleared before the check, so a failure leaves nothing behind for other tests.
  for (const char* n : kNames) unsetenv(n);
  EXPECT_TRUE(reply.ok()) << reply.error();
}

TEST(HttpClient, RefusedConnectionIsAnError) {
  // A port that was free a moment ago: nothing listens on it.
  ClientOptions o;
  o.connect_limit = 4s;
  o.connect_to = {"app.lumox.example:443:127.0.0.1:1"};
  auto c = Client::make(o);
  ASSERT_TRUE(c.ok());
  auto start = Clock::now();
  auto reply = c->post(kUrl, "{}", "application/json");
  EXPECT_FALSE(reply.ok());
  // Well below the 4 s connect limit, so the refusal itself must end the request and not the
  // timeout.
  EXPECT_LT(Clock::now() - start, 2s);
}

TEST(HttpClient, ConnectLimitCoversTheTlsHandshake) {
  // A listener that never accepts: TCP connects (the kernel queues it), TLS never answers.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  // The port stays 0, so bind lets the kernel pick a free one; getsockname then reads back which,
  // in network byte order.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(fd, 8), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  ClientOptions o;
  // With the head limit at 8 s, an end after about 1 s can only come from the connect limit. The
  // TCP connection is up by then, so that limit must still be running during the handshake.
  o.connect_limit = 1s;
  o.head_limit = 8s;
  o.connect_to = {"app.lumox.example:443:127.0.0.1:" + std::to_string(ntohs(addr.sin_port))};
  auto c = Client::make(o);
  ASSERT_TRUE(c.ok());
  auto start = Clock::now();
  auto reply = c->post(kUrl, "{}", "application/json");
  auto took = Clock::now() - start;
  // The listener stays open until the request is over; closing it sooner would end the handshake
  // for another reason.
  close(fd);
  EXPECT_FALSE(reply.ok());
  EXPECT_GE(took, 1s - lx_test::kClockSlack);
  EXPECT_LT(took, 1800ms);
}

TEST(HttpClient, UnusableClientFailsEveryRequest) {
  // Such a client is a normal object that holds a reason, and post returns that reason as its
  // error without needing a server.
  Client c = Client::unusable("no client here");
  auto reply = c.post(kUrl, "{}", "application/json");
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "no client here");
}

TEST(HttpClient, BadUserAgentCannotMakeAClient) {
  ClientOptions o;
  // The line break would split the header. It is refused when the client is made, not at the first
  // request.
  o.user_agent = "a\nb";
  EXPECT_FALSE(Client::make(o).ok());
}

}  // namespace
