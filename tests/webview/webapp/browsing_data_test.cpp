// Website data of the one data manager: cookies land in the SQLite store under the application's
// identifier, and clearing all browsing data removes them.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "harness.h"

namespace webapp_test {
namespace {

// A tiny HTTP server: /set answers with a cookie, every other path with a page that shows
// document.cookie as its title.
class CookieServer {
 public:
  CookieServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 16) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~CookieServer() {
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    if (thread_.joinable()) thread_.join();
  }
  int port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void serve() {
    while (!stop_) {
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char buf[4096];
      ssize_t n = read(c, buf, sizeof buf - 1);
      std::string request(buf, n > 0 ? size_t(n) : 0);
      bool set = request.rfind("GET /set ", 0) == 0;
      std::string body = "<!doctype html><script>document.title = 'cookie:' + document.cookie;</script>";
      std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\n";
      if (set) head += "Set-Cookie: lxcookie=kept; Max-Age=3600; Path=/\r\n";
      std::string response = head + "\r\n" + body;
      (void)!write(c, response.data(), response.size());
      close(c);
    }
  }
  int fd_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(BrowsingData, CookiesAreStoredUnderTheIdentifierAndClearedByClearAll) {
  CookieServer server;
  ASSERT_NE(server.port(), 0);
  std::string store = std::string(getenv("XDG_DATA_HOME")) + "/example.lumox.test.webapp/cookies.sqlite";
  Harness h;
  bool stored = false;
  std::string cleared, title_after;
  std::thread worker;
  h.setup = [&](AppHandle& app) -> lx::Status {
    lx::webapp::WindowConfig c;
    c.label = "main";
    c.url = {lx::webapp::WindowUrl::Kind::External, server.url("/set")};
    auto w = app.build_window(c);
    if (!w) return w.take_error();
    w->with_native([&, w = *w, app](void*, void* v) {
      auto* view = WEBKIT_WEB_VIEW(v);
      poll_until([&] { return read_file(store).find("lxcookie") != std::string::npos; }, [&, view, w, app](bool ok) {
        stored = ok;
        // Cleared from a worker, which waits for the data manager to finish.
        worker = std::thread([&, view, w, app] {
          auto s = w.clear_all_browsing_data();
          cleared = s.ok() ? "ok" : s.error();
          (void)w.navigate(server.url("/check"));
          w.with_native([&, view, app](void*, void*) {
            poll_until([view] { const char* t = webkit_web_view_get_title(view); return t && std::string(t) == "cookie:"; },
                       [&, view, app](bool) {
                         title_after = webkit_web_view_get_title(view) ? webkit_web_view_get_title(view) : "";
                         (void)app.exit(0);
                       });
          });
        });
      }, 10000);
    });
    return lx::ok_status();
  };
  ASSERT_EQ(h.run(make_context({}, local_grants({}))), 0);
  worker.join();
  EXPECT_TRUE(stored) << store;
  EXPECT_EQ(cleared, "ok");
  EXPECT_EQ(title_after, "cookie:");
}

}  // namespace
}  // namespace webapp_test
