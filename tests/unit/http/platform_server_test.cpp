// The stand-in platform server itself: what the end-to-end tests rely on.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "sys/spawn.h"

#include "platform_server_fixture.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// An empty connect_to takes the server's own routes; a test that needs another address passes its
// own list. EXPECT is used here because gtest's ASSERT macros need a function that returns void.
lx::http::Client client_for(const lx_test::PlatformServer& server, std::vector<std::string> connect_to = {}) {
  lx::http::ClientOptions o;
  o.total_limit = 10s;
  o.ca.ca_file = server.ca_file();
  o.connect_to = connect_to.empty() ? server.connect_to() : connect_to;
  auto c = lx::http::Client::make(o);
  EXPECT_TRUE(c.ok());
  return std::move(c).value();
}

TEST(PlatformServer, DefaultRepliesOfThePlatformEndpoints) {
  std::string error;
  auto server = lx_test::PlatformServer::start(&error);
  ASSERT_TRUE(server) << error;
  auto c = client_for(*server);
  auto parse = [](const lx::http::Reply& r) { return json::parse(r.body, nullptr, false); };

  auto refresh = c.post("https://app.lumox.example/api/auth/refresh", "{}", "application/json");
  ASSERT_TRUE(refresh.ok());
  EXPECT_EQ(refresh->status, 200);
  EXPECT_TRUE(parse(*refresh)["token"].is_string());
  EXPECT_GE(parse(*refresh)["refreshToken"].get<std::string>().size(), 16u);

  auto ticket = c.post("https://app.lumox.example/api/sso/ticket", "{}", "application/json");
  ASSERT_TRUE(ticket.ok());
  EXPECT_GE(parse(*ticket)["ticket"].get<std::string>().size(), 16u);

  auto session = c.post("https://accounts.lumox.example/api/sso/client-session", "{}", "application/json");
  ASSERT_TRUE(session.ok());
  EXPECT_EQ(parse(*session)["user"]["id"], "user-1");

  auto logout = c.post("https://app.lumox.example/api/auth/logout", "{}", "application/json");
  ASSERT_TRUE(logout.ok());
  EXPECT_EQ(logout->status, 204);
  // The four posts above count, while the control call that fetches this list does not.
  EXPECT_EQ(server->requests().size(), 4u);
}

// Entries for one path are used up in the order given: the first answers once with 201, the second
// twice with 202, and the fourth post falls back to the default 404.
TEST(PlatformServer, ScriptsQueueByCountThenFallBack) {
  std::string error;
  auto server = lx_test::PlatformServer::start(&error);
  ASSERT_TRUE(server) << error;
  auto c = client_for(*server);
  ASSERT_TRUE(server->script(json::array({{{"path", "/x"}, {"status", 201}, {"times", 1}},
                                          {{"path", "/x"}, {"status", 202}, {"times", 2}}})));
  std::vector<long> statuses;
  for (int i = 0; i < 4; ++i) {
    auto r = c.post("https://app.lumox.example/x", "", "text/plain");
    ASSERT_TRUE(r.ok());
    statuses.push_back(r->status);
  }
  EXPECT_EQ(statuses, (std::vector<long>{201, 202, 202, 404}));
  // Without times the entry is not used up, so both posts get 299 and it lasts until reset().
  ASSERT_TRUE(server->script({{"path", "/x"}, {"status", 299}, {"headers", {{"X-Any", "1"}}}}));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(c.post("https://app.lumox.example/x", "", "text/plain")->status, 299);
  ASSERT_TRUE(server->reset());
  EXPECT_EQ(c.post("https://app.lumox.example/x", "", "text/plain")->status, 404);
  // reset() dropped the earlier posts as well as the script, so the list holds just the post made
  // after it.
  EXPECT_EQ(server->requests().size(), 1u);
}

TEST(PlatformServer, ReportsFromPagesAreKeptApart) {
  std::string error;
  auto server = lx_test::PlatformServer::start(&error);
  ASSERT_TRUE(server) << error;
  auto c = client_for(*server);
  ASSERT_TRUE(c.post("https://app.lumox.example/__report", R"({"step":"loaded","n":1})", "application/json").ok());
  ASSERT_TRUE(c.post("https://app.lumox.example/__report", R"({"step":"done"})", "application/json").ok());
  json reports = server->reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0]["step"], "loaded");
  EXPECT_EQ(reports[1]["step"], "done");
  // Posts to /__report land in their own list in order of arrival and must not show up among the
  // requests.
  EXPECT_TRUE(server->requests().empty());
}

// The hand-off address and the pages are GETs; the HTTP client here only posts, so they are
// fetched with curl's command-line tool, as a browser would.
std::string fetch(const lx_test::PlatformServer& server, const std::string& url, const std::string& out) {
  // -o takes the body and -D the response head. Without -L curl does not follow a redirect, so the
  // 302 itself is seen, and without --fail a 404 still exits with 0 and returns its head. An empty
  // result can mean that curl could not be started or ended with an error.
  std::vector<std::string> argv = {"curl", "-sS", "-o", out, "-D", out + ".head", "--cacert", server.ca_file()};
  for (const auto& to : server.connect_to()) argv.insert(argv.end(), {"--connect-to", to});
  argv.push_back(url);
  auto pid = lx::sys::spawn(argv, {lx::sys::Stdio::Null, lx::sys::Stdio::Null, lx::sys::Stdio::Null});
  if (!pid.ok() || lx::sys::wait_child(*pid).value() != 0) return "";
  std::ifstream head(out + ".head");
  // Stream buffer iterators copy raw bytes, so the CR LF line ends that the tests search for
  // survive.
  return std::string(std::istreambuf_iterator<char>(head), {});
}

std::string contents(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PlatformServer, HandOffRedirectsToTheSameSitePathWithACookie) {
  std::string error;
  auto server = lx_test::PlatformServer::start(&error);
  ASSERT_TRUE(server) << error;
  // The process id keeps test processes that run at the same time from writing to the same file.
  const std::string out = fs::temp_directory_path() / ("lx-fetch-" + std::to_string(getpid()));
  // next decodes to /app/x?y=1, a path on the same site, and must come back as the Location with
  // its query.
  std::string head = fetch(*server, "https://app.lumox.example/api/sso/session?ticket=T1&next=%2Fapp%2Fx%3Fy%3D1", out);
  EXPECT_NE(head.find("HTTP/1.1 302"), std::string::npos);
  EXPECT_NE(head.find("Location: /app/x?y=1\r\n"), std::string::npos);
  EXPECT_NE(head.find("Set-Cookie: lumox_session="), std::string::npos);
  // An absolute URL to another host must not become the target: the redirect falls back to /.
  head = fetch(*server, "https://app.lumox.example/api/sso/session?ticket=T1&next=https%3A%2F%2Fevil.example%2F", out);
  EXPECT_NE(head.find("Location: /\r\n"), std::string::npos);
  json seen = server->requests();
  ASSERT_EQ(seen.size(), 2u);
  // The record keeps the query as it was sent, with its percent escapes.
  EXPECT_EQ(seen[0]["query"], "ticket=T1&next=%2Fapp%2Fx%3Fy%3D1");
  fs::remove(out);
  fs::remove(out + ".head");
}

TEST(PlatformServer, ServesPagesByPath) {
  const fs::path pages = fs::temp_directory_path() / ("lx-pages-" + std::to_string(getpid()));
  fs::create_directories(pages / "app" / "dir");
  std::ofstream(pages / "index.html") << "root page";
  std::ofstream(pages / "app" / "task-league.html") << "panel page";
  std::ofstream(pages / "app" / "dir" / "index.html") << "dir page";
  std::ofstream(pages / "app" / "script.js") << "js";
  std::string error;
  auto server = lx_test::PlatformServer::start(&error, pages.string());
  ASSERT_TRUE(server) << error;
  const std::string out = (pages / "out").string();
  // status is matched as text after HTTP/1.1, and a null body skips the content check.
  struct Case { const char* path; const char* status; const char* body; };
  const Case cases[] = {
      {"/", "200", "root page"},
      {"/app/task-league?standalone=1&sv=1.0.0.2", "200", "panel page"},
      {"/app/dir", "200", "dir page"},
      {"/app/script.js", "200", "js"},
      {"/app/missing", "404", nullptr},
      {"/app/%2E%2E/%2E%2E/etc/passwd", "404", nullptr},
  };
  for (const auto& cs : cases) {
    std::string head = fetch(*server, std::string("https://app.lumox.example") + cs.path, out);
    EXPECT_NE(head.find(std::string("HTTP/1.1 ") + cs.status), std::string::npos) << cs.path;
    if (cs.body) {
      EXPECT_EQ(contents(out), cs.body) << cs.path;
    }
  }
  fs::remove_all(pages);
}

// What one TLS read gives after a request goes out on a new connection: a TLS record never
// spans two of the server's writes, so this shows what the server sent in its first write.
std::string first_read_after(const lx_test::PlatformServer& server, const std::string& request) {
  // Declared first and so destroyed last: the TLS objects are freed before the descriptor closes,
  // also on the early returns. SSL_set_fd does not hand over ownership of the descriptor, so
  // SSL_free leaves the closing to this type.
  struct Fd {
    int fd;
    ~Fd() { if (fd >= 0) ::close(fd); }
  } sock{::socket(AF_INET, SOCK_STREAM, 0)};
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(server.port()));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (sock.fd < 0 || ::connect(sock.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return "connect failed";
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  if (!ctx || SSL_CTX_load_verify_locations(ctx.get(), server.ca_file().c_str(), nullptr) != 1) return "no context";
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  std::unique_ptr<SSL, decltype(&SSL_free)> tls(SSL_new(ctx.get()), SSL_free);
  if (!tls) return "no connection";
  SSL_set_tlsext_host_name(tls.get(), "app.lumox.example");
  SSL_set_fd(tls.get(), sock.fd);
  if (SSL_connect(tls.get()) != 1) return "handshake failed";
  if (SSL_write(tls.get(), request.data(), static_cast<int>(request.size())) != static_cast<int>(request.size()))
    return "write failed";
  // A TLS record carries at most 16384 bytes of plain text, so this buffer does not cut the read
  // short.
  char buf[65536];
  int n = SSL_read(tls.get(), buf, sizeof buf);
  // The failure texts do not start with HTTP/1.1 200, so the caller's check fails and prints the
  // reason.
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "read failed";
}

TEST(PlatformServer, SendsAReplysHeadAndBodyInOneWrite) {
  std::string error;
  auto server = lx_test::PlatformServer::start(&error);
  ASSERT_TRUE(server) << error;
  struct Case { const char* request; const char* body; };
  const Case cases[] = {
      {"GET /__control/health HTTP/1.1\r\nHost: app.lumox.example\r\n\r\n", "\r\n\r\nok"},
      {"POST /api/sso/ticket HTTP/1.1\r\nHost: app.lumox.example\r\nContent-Length: 2\r\n\r\n{}", "{\"ticket\": "},
  };
  for (const auto& cs : cases) {
    std::string got = first_read_after(*server, cs.request);
    // rfind with position 0 matches only at the start of the text. The next check then needs bytes
    // of the body in that same first read, which fails if head and body were sent apart.
    EXPECT_EQ(got.rfind("HTTP/1.1 200", 0), 0u) << got;
    EXPECT_NE(got.find(cs.body), std::string::npos) << got;
  }
}

TEST(PlatformServer, ListensOnEveryGivenAddressWithOneState) {
  std::string error;
  auto server = lx_test::PlatformServer::start(&error, "", {"127.0.0.1", "::1"});
  ASSERT_TRUE(server) << error;
  auto v4 = client_for(*server);
  // connect_to() routes to the first address only, so the IPv6 route is spelled out here; both
  // addresses listen on the same port.
  auto v6 = client_for(*server, {"app.lumox.example:443:[::1]:" + std::to_string(server->port())});
  ASSERT_TRUE(v4.post("https://app.lumox.example/a", "", "text/plain").ok());
  ASSERT_TRUE(v6.post("https://app.lumox.example/b", "", "text/plain").ok());
  json seen = server->requests();
  ASSERT_EQ(seen.size(), 2u);
  // The IPv6 post comes second in the one shared list, which two separate servers would not give.
  EXPECT_EQ(seen[1]["path"], "/b");
}

}  // namespace
