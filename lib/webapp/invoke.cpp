#include "webapp/app.h"

namespace lx::webapp {

Invoke::Invoke(std::string command, json::Body body, WindowHandle window, std::shared_ptr<Responder> responder)
    : command(std::move(command)), body(std::move(body)), window(std::move(window)), responder_(std::move(responder)) {}

AppHandle Invoke::app() const { return window.app(); }

void Invoke::resolve(Json value) {
  if (auto r = std::exchange(responder_, nullptr)) r->send(Reply(std::move(value)));
}

void Invoke::reject(std::string text) {
  if (auto r = std::exchange(responder_, nullptr)) r->send(Reply(Error{std::move(text)}));
}

}  // namespace lx::webapp
