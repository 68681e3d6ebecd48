// The reply side of one page message: resolves or rejects the page's promise exactly once.
#pragma once
#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <string>

#include "webapp/app.h"

namespace lx::webapp::detail {

// The JSON envelope the page API script unwraps: {"ok":true,"value":…} or {"ok":false,"error":"…"}.
std::string reply_envelope(const Reply& reply);

// WebKit's reply object with the context its value is made in; used and freed on the main thread.
class PageReplyChannel {
 public:
  PageReplyChannel(WebKitScriptMessageReply* reply, JSCContext* context);
  ~PageReplyChannel();
  PageReplyChannel(const PageReplyChannel&) = delete;
  PageReplyChannel& operator=(const PageReplyChannel&) = delete;
  void deliver(const std::string& envelope);

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

// Frees a channel on the main thread, wherever the last owner lets go of it.
struct MainThreadDelete {
  void operator()(PageReplyChannel* channel) const;
};

class PageResponder final : public Responder {
 public:
  PageResponder(std::string command, WebKitScriptMessageReply* reply, JSCContext* context);
  // A call dropped without an answer still settles the page's promise.
  ~PageResponder() override;
  void send(Reply reply) override;

 private:
  std::string command_;
  std::atomic<bool> sent_{false};
  std::unique_ptr<PageReplyChannel, MainThreadDelete> channel_;
};

}  // namespace lx::webapp::detail
