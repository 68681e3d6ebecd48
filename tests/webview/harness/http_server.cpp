/*
 * Accepts loopback connections on one thread and hands each to a thread of its own, which reads a
 * request, asks the respond function for the reply and closes the socket. The respond function
 * runs on those connection threads, possibly several at once, so state it shares with the test
 * needs its own protection.
 */
#include "harness/http_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <vector>

namespace webview_test {

TinyHttpServer::TinyHttpServer(std::function<Response(const std::string& path)> respond)
    : TinyHttpServer([respond = std::move(respond)](const std::string&, const std::string& path) { return respond(path); },
                     false) {}

TinyHttpServer::TinyHttpServer(MethodRespond respond) : TinyHttpServer(std::move(respond), true) {}

TinyHttpServer::TinyHttpServer(MethodRespond respond, bool answers_post)
    : respond_(std::move(respond)), answers_post_(answers_post) {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // The port was left at 0, so the kernel picks a free one, which getsockname reads back. On
  // failure no thread starts and port() stays 0.
  if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 16) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return;
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { serve(); });
}

TinyHttpServer::~TinyHttpServer() {
  stop_ = true;
  // Wakes the blocked accept so that serve can leave its loop. The join below also waits for the
  // connection threads, so a silent connection can hold it up until its read gives up.
  shutdown(fd_, SHUT_RDWR);
  close(fd_);
  if (thread_.joinable()) thread_.join();
}

std::string TinyHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// Each connection on its own thread: WebKit opens speculative connections that send nothing,
// and a read on one must not hold up the next request. Reads give up after two seconds.
void TinyHttpServer::serve() {
  std::vector<std::thread> connections;
  while (!stop_) {
    int c = accept(fd_, nullptr, nullptr);
    if (c < 0) break;
    timeval limit{2, 0};
    setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    connections.emplace_back([this, c] {
      char buf[8192];
      ssize_t n = read(c, buf, sizeof buf);
      std::string request(buf, n > 0 ? size_t(n) : 0);
      std::string method = request.substr(0, request.find(' '));
      if (method == "GET" || (method == "POST" && answers_post_)) {
        size_t from = method.size() + 1;
        // For "GET /a?b HTTP/1.1", from is 4 and the next space is at 8, so path is "/a?b", query
        // included.
        std::string path = request.substr(from, request.find(' ', from) - from);
        Response r = respond_(method, path);
        if (r.drop) {
          close(c);
          return;
        }
        std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                               std::to_string(r.body.size()) + "\r\n" + r.extra_headers + "\r\n" + r.body;
        (void)!write(c, response.data(), response.size());
      }
      close(c);
    });
  }
  for (auto& t : connections) t.join();
}

}  // namespace webview_test
