// A small HTTP/1.1 server on 127.0.0.1 for pages from "elsewhere" in web-view tests.
#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace webview_test {

// A small HTTP/1.1 server on 127.0.0.1 for pages from "elsewhere"; one response per connection.
// It answers GET and, for a respond that takes the method too, POST.
class TinyHttpServer {
 public:
  struct Response {
    std::string extra_headers;  // each ending in \r\n
    std::string body;           // served as text/html
    bool drop = false;          // close the connection without a reply instead
  };
  explicit TinyHttpServer(std::function<Response(const std::string& path)> respond);
  using MethodRespond = std::function<Response(const std::string& method, const std::string& path)>;
  explicit TinyHttpServer(MethodRespond respond);
  ~TinyHttpServer();
  int port() const { return port_; }
  std::string url(const std::string& path) const;

 private:
  TinyHttpServer(MethodRespond respond, bool answers_post);
  void serve();
  MethodRespond respond_;
  bool answers_post_;
  int fd_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace webview_test
