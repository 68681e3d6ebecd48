#include <map>
#include <mutex>

#include "webapp/core/command_table.h"
#include "webapp/core/groups.h"

namespace lx::webapp::core {

namespace {

// A page's handlers live in its page API (<page API global>.event.listen), and every event
// reaches every page's dispatcher already. What listen adds is a subscription on the bus that
// the shell can see, under an id the page can later give back. A page may only drop
// subscriptions its own window made: ids are small numbers, and guessing one must not remove a
// listener the shell itself relies on.
struct Subscriptions {
  std::mutex mutex;
  std::map<uint64_t, std::weak_ptr<WindowHandle::State>> owner;  // bus id -> window that listened
};

Subscriptions& subscriptions() {
  static Subscriptions* s = new Subscriptions();  // outlives every window
  return *s;
}

// Subscriptions of windows that are gone are dropped on the next listen or unlisten.
void drop_orphans(const AppHandle& app, Subscriptions& subs) {
  for (auto it = subs.owner.begin(); it != subs.owner.end();) {
    auto w = it->second.lock();
    if (w && WindowHandle(w).alive()) {
      ++it;
      continue;
    }
    app.unlisten(it->first);
    it = subs.owner.erase(it);
  }
}

bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
              c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

Result<std::string> event_arg(const Invoke& call) {
  auto event = need_string(call, "event");
  if (!event) return event;
  if (!valid_event_name(*event))
    return Error{"invalid event name `" + *event + "`: only letters, digits, '-', '/', ':' and '_' are allowed"};
  return event;
}

Reply listen(Invoke& call) {
  auto event = event_arg(call);
  if (!event) return event.take_error();
  AppHandle app = call.app();
  auto& subs = subscriptions();
  std::lock_guard lock(subs.mutex);
  drop_orphans(app, subs);
  uint64_t id = app.listen(std::move(*event), [](const Json&) {});
  subs.owner.emplace(id, call.window.state());
  return Json(id);
}

Reply unlisten(Invoke& call) {
  auto id = need_u64(call, "id");
  if (!id) return id.take_error();
  AppHandle app = call.app();
  auto& subs = subscriptions();
  std::lock_guard lock(subs.mutex);
  drop_orphans(app, subs);
  auto it = subs.owner.find(*id);
  if (it == subs.owner.end() || it->second.lock() != call.window.state())
    return Error{"no event listener with id " + std::to_string(*id) + " in this window"};
  app.unlisten(*id);
  subs.owner.erase(it);
  return Json(nullptr);
}

Reply emit(Invoke& call) {
  auto event = event_arg(call);
  if (!event) return event.take_error();
  auto payload = maybe_value(call, "payload");
  if (!payload) return payload.take_error();
  auto sent = call.app().emit(*event, payload->value_or(Json(nullptr)));
  if (!sent) return sent.take_error();
  return Json(nullptr);
}

Reply emit_to(Invoke& call) {
  auto target = need_string(call, "target");
  if (!target) return target.take_error();
  auto event = event_arg(call);
  if (!event) return event.take_error();
  auto payload = maybe_value(call, "payload");
  if (!payload) return payload.take_error();
  auto sent = call.app().emit_to(*target, *event, payload->value_or(Json(nullptr)));
  if (!sent) return sent.take_error();
  return Json(nullptr);
}

// Event names: letters, digits, '-', '/', ':' and '_'. Pages receive events through
// <page API global>.event.listen as {event, payload}.
constexpr CommandRow kRows[] = {
    {"listen", "event: string -> integer (the subscription id)", listen},
    {"unlisten", "id: integer (from listen, in the same window) -> null", unlisten},
    {"emit", "event: string; payload: any, optional -> null (to every page and in-process listener)", emit},
    {"emit_to", "target: string (a window label); event: string; payload: any, optional -> null", emit_to},
};

}  // namespace

// The event group's commands, one row each.
GroupTable event_table() { return {"event", kRows, {}}; }

}  // namespace lx::webapp::core
