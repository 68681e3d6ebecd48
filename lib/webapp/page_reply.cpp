#include "webapp/page_reply.h"

#include "webapp/main_loop.h"

namespace lx::webapp::detail {

namespace {
std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }
}  // namespace

std::string reply_envelope(const Reply& reply) {
  if (reply.ok()) return "{\"ok\":true,\"value\":" + dump(reply.value()) + "}";
  return "{\"ok\":false,\"error\":" + dump(Json(reply.error())) + "}";
}

PageReplyChannel::PageReplyChannel(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

PageReplyChannel::~PageReplyChannel() {
  webkit_script_message_reply_unref(reply_);
  g_object_unref(context_);
}

// The envelope goes as JSON text that the page API parses: WebKit carries a string to the page
// at about half the cost of an object made here.
void PageReplyChannel::deliver(const std::string& envelope) {
  JSCValue* value = jsc_value_new_string(context_, envelope.c_str());
  if (value) {
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  } else {
    jsc_context_clear_exception(context_);
    webkit_script_message_reply_return_error_message(reply_, "the shell's reply could not be encoded");
  }
}

void MainThreadDelete::operator()(PageReplyChannel* channel) const {
  std::unique_ptr<PageReplyChannel> owned(channel);
  if (!owned || on_main_thread()) return;
  post_to_main([c = std::shared_ptr<PageReplyChannel>(std::move(owned))] {});
}

PageResponder::PageResponder(std::string command, WebKitScriptMessageReply* reply, JSCContext* context)
    : command_(std::move(command)), channel_(new PageReplyChannel(reply, context)) {}

PageResponder::~PageResponder() {
  if (!sent_.load()) send(Error{"command " + command_ + " ended without a reply"});
}

void PageResponder::send(Reply reply) {
  if (sent_.exchange(true)) return;
  std::string envelope = reply_envelope(reply);
  if (on_main_thread()) {
    channel_->deliver(envelope);
    channel_.reset();
    return;
  }
  // Off the main thread: the envelope is made here, WebKit is touched there.
  post_to_main([channel = std::shared_ptr<PageReplyChannel>(channel_.release()), envelope = std::move(envelope)] {
    channel->deliver(envelope);
  });
}

}  // namespace lx::webapp::detail
