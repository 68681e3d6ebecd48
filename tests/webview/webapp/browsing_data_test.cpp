// Website data of the one data manager: cookies land in the SQLite store under the application's
// identifier, and clearing all browsing data removes them.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "harness/app_run.h"
#include "harness/http_server.h"

namespace webview_test {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(BrowsingData, CookiesAreStoredUnderTheIdentifierAndClearedByClearAll) {
  // /set answers with a cookie; /check shows document.cookie as its title.
  TinyHttpServer server([](const std::string& path) {
    std::string body = "<!doctype html><script>document.title = 'cookie:' + document.cookie;</script>";
    std::string head = path == "/set" ? "Set-Cookie: lxcookie=kept; Max-Age=3600; Path=/\r\n" : "";
    return TinyHttpServer::Response{head, body};
  });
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
}  // namespace webview_test
