// The command table: inline commands run on the main thread inside the handler, task commands
// on the runtime's task pool; the sign-in tasks answer by themselves once their job has ended.
#include "main/dispatch.h"

#include <array>
#include <string_view>
#include <variant>

#include "main/commands.h"
#include "signin/signin_commands.h"

namespace lumox {

namespace {

using lx::webapp::Invoke;
using lx::webapp::Reply;

enum class RunMode { Inline, Task };
using ReplyFn = Reply (*)(Invoke&);
using AsyncFn = void (*)(Invoke);

struct Command {
  std::string_view name;
  RunMode mode;
  std::variant<ReplyFn, AsyncFn> run;
};

constexpr std::array kCommands = {
    Command{"tts_stop", RunMode::Inline, ReplyFn{tts_stop}},
    Command{"tts_speak", RunMode::Inline, ReplyFn{tts_speak}},
    Command{"tts_available", RunMode::Inline, ReplyFn{tts_available}},
    Command{"lumox_gate_open", RunMode::Inline, ReplyFn{lumox_gate_open}},
    Command{"lumox_gate_show", RunMode::Inline, ReplyFn{lumox_gate_show}},
    Command{"lumox_app_ready", RunMode::Inline, ReplyFn{lumox_app_ready}},
    Command{"lumox_window_ctl", RunMode::Task, ReplyFn{lumox_window_ctl}},
    Command{"lumox_open_window", RunMode::Task, ReplyFn{lumox_open_window}},
    Command{"lumox_open_app_window", RunMode::Inline, ReplyFn{lumox_open_app_window}},
    Command{"lumox_update_begin", RunMode::Inline, ReplyFn{lumox_update_begin}},
    Command{"lumox_update_chunk", RunMode::Inline, ReplyFn{lumox_update_chunk}},
    Command{"lumox_update_install", RunMode::Inline, ReplyFn{lumox_update_install}},
    Command{"lumox_signin_state", RunMode::Inline, ReplyFn{lumox_signin_state}},
    Command{"lumox_signin_mint", RunMode::Task, AsyncFn{lumox_signin_mint}},
    Command{"lumox_signin_share", RunMode::Task, AsyncFn{lumox_signin_share}},
    Command{"lumox_signin_forget", RunMode::Task, AsyncFn{lumox_signin_forget}},
    Command{"lumox_signin_forget_here", RunMode::Task, AsyncFn{lumox_signin_forget_here}},
    // quon_devtools, quon_private_window and quon_set_options are admitted but not handled.
};

void run_command(const Command& command, Invoke& call) {
  if (auto* reply_fn = std::get_if<ReplyFn>(&command.run)) {
    call.reply((*reply_fn)(call));
  } else {
    std::get<AsyncFn>(command.run)(std::move(call));
  }
}

}  // namespace

bool app_invoke_handler(Invoke& call) {
  for (const Command& command : kCommands) {
    if (command.name != call.command) continue;
    if (command.mode == RunMode::Inline) {
      run_command(command, call);
    } else {
      call.app().runtime().spawn([&command, task_call = std::move(call)]() mutable {
        run_command(command, task_call);
      });
    }
    return true;
  }
  return false;
}

}  // namespace lumox
