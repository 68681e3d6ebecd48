// The dispatcher, made from the command table (config/app_commands.h): inline commands run on the
// main thread inside the handler, task commands on the runtime's task pool; the sign-in tasks
// answer by themselves once their job has ended.
#include "main/dispatch.h"

#include <array>
#include <variant>

#include "config/app_commands.h"
#include "main/commands.h"

namespace lumox {

namespace {

using lx::webapp::Invoke;
using lx::webapp::Reply;

enum class RunMode { Inline, Task };
using ReplyFn = Reply (*)(Invoke&);
using AsyncFn = void (*)(Invoke);
using Handler = std::variant<ReplyFn, AsyncFn>;

struct Command {
  std::string_view name;
  RunMode mode;
  Handler run;
};

// A handler either gives the reply, which the dispatcher sends, or takes the call and answers it
// itself.
constexpr Handler handler_of(ReplyFn fn) { return fn; }
constexpr Handler handler_of(AsyncFn fn) { return fn; }

#define LUMOX_SERVED_ROW(name, mode, handler) Command{#name, RunMode::mode, handler_of(handler)},
#define LUMOX_UNSERVED_ROW(name)
constexpr std::array kCommands = {LUMOX_APP_COMMANDS(LUMOX_SERVED_ROW, LUMOX_UNSERVED_ROW)};
#undef LUMOX_SERVED_ROW
#undef LUMOX_UNSERVED_ROW

const Command* find_command(std::string_view name) {
  for (const Command& command : kCommands)
    if (command.name == name) return &command;
  return nullptr;
}

void run_command(const Command& command, Invoke& call) {
  if (auto* reply_fn = std::get_if<ReplyFn>(&command.run)) {
    call.reply((*reply_fn)(call));
  } else {
    std::get<AsyncFn>(command.run)(std::move(call));
  }
}

}  // namespace

bool app_invoke_handler(Invoke& call) {
  const Command* command = find_command(call.command);
  if (!command) return false;
  if (command->mode == RunMode::Inline) {
    run_command(*command, call);
  } else {
    call.app().runtime().spawn([command, task_call = std::move(call)]() mutable { run_command(*command, task_call); });
  }
  return true;
}

std::vector<std::string_view> served_app_commands() {
  std::vector<std::string_view> names;
  for (const Command& command : kCommands) names.push_back(command.name);
  return names;
}

}  // namespace lumox
