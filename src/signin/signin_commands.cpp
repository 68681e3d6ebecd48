// The five sign-in commands of the page. The task commands run on the task pool (the
// dispatcher spawned them) and answer once their blocking job has ended.
#include "signin/signin_commands.h"

#include "signin/signin_command_bodies.h"
#include "signin/signin_jobs.h"
#include "signin/signin_platform.h"

namespace lumox {

namespace {

using lx::webapp::Invoke;
using lx::webapp::Reply;

ReplyTo reply_to(std::shared_ptr<Invoke> call) {
  return [call = std::move(call)](Reply reply) { call->reply(std::move(reply)); };
}

void store_command(Invoke call, bool own_page, const char* key, const ArgJob& job) {
  auto arg = lx::json::arg_string(call.body, call.command, key);
  if (!arg) return call.reject(arg.error());
  auto shared = std::make_shared<Invoke>(std::move(call));
  signin_store_body(own_page, *arg, job, shared->app().runtime(), reply_to(shared));
}

}  // namespace

Reply signin_state_command(Invoke&, bool own_page) {
  // The vault names the jobs' contexts carry.
  return signin_state_body(own_page, [] { return shell_vault_names(); });
}

void signin_mint_command(Invoke call, bool own_page) {
  store_command(std::move(call), own_page, "access", run_signin_mint);
}

void signin_share_command(Invoke call, bool own_page) {
  store_command(std::move(call), own_page, "ticket", run_signin_adopt);
}

void signin_forget_command(Invoke call) {
  auto shared = std::make_shared<Invoke>(std::move(call));
  forget_shared_signin(shared->app().runtime(), run_signin_forget,
                       [reply = reply_to(shared)](lx::Result<bool> removed) {
                         if (!removed) return reply(removed.take_error());
                         reply(lx::webapp::Json(removed.value()));
                       });
}

void signin_forget_here_command(Invoke call, bool own_page) {
  auto shared = std::make_shared<Invoke>(std::move(call));
  forget_here_body(own_page, window_page_view(shared->window), shared->app().runtime(), run_signin_forget,
                   reply_to(shared));
}

}  // namespace lumox
