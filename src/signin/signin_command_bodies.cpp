#include "signin/signin_command_bodies.h"

#include <lumox/settings.h>

#include "shared-signin/net/shared_dir.h"
#include "shared-signin/net/signin_context.h"
#include "shared-signin/net/signout_marker.h"
#include "shared-signin/net/switch.h"
#include "signin/last_seen_signout.h"
#include "signin/signin_log.h"
#include "url/url.h"

namespace lumox {

namespace {

constexpr const char* kNotOwnPage = "no";
constexpr const char* kWorker = "worker";

// The job's outcome, or "worker" when the runtime could not give it back.
lx::Result<bool> joined(lx::Result<lx::Result<bool>> outer) {
  if (!outer.ok()) return lx::Error{kWorker};
  return std::move(outer).value();
}

}  // namespace

lx::webapp::Reply signin_state_body(bool own_page, const std::function<signin::VaultNames()>& vault_names) {
  if (!own_page) return lx::Error{kNotOwnPage};
  bool signed_in = false;
  // A vault failure and an invalid stored record both read as signed out.
  if (signin::shared_signin_enabled()) signed_in = signin::read_shared_record(vault_names()).found();
  return lx::webapp::Json{{"signed_in", signed_in}};
}

void signin_store_body(bool own_page, const std::string& arg, const ArgJob& job, lx::tasks::Runtime& runtime,
                       ReplyTo reply) {
  if (!own_page) return reply(lx::Error{kNotOwnPage});
  if (!signin::shared_signin_enabled()) return reply(lx::webapp::Json(false));
  std::string dir = signin::shared_signin_dir();
  runtime.spawn_blocking<lx::Result<bool>>(
      [job, arg, dir] { return job(arg, dir); },
      [reply = std::move(reply)](lx::Result<lx::Result<bool>> outer) {
        lx::Result<bool> outcome = joined(std::move(outer));
        if (!outcome) return reply(outcome.take_error());
        reply(lx::webapp::Json(true));
      });
}

void forget_shared_signin(lx::tasks::Runtime& runtime, const DirJob& job, std::function<void(lx::Result<bool>)> then) {
  if (!signin::shared_signin_enabled()) return then(false);
  std::string dir = signin::shared_signin_dir();
  runtime.spawn_blocking<lx::Result<bool>>([job, dir] { return job(dir); },
                                           [then = std::move(then)](lx::Result<lx::Result<bool>> outer) {
                                             then(joined(std::move(outer)));
                                           });
}

void forget_here_body(bool own_page, std::shared_ptr<PageView> view, lx::tasks::Runtime& runtime, const DirJob& job,
                      ReplyTo reply) {
  if (!own_page) return reply(lx::Error{kNotOwnPage});
  forget_shared_signin(runtime, job, [view = std::move(view), reply = std::move(reply)](lx::Result<bool> removed) {
    // A failed sign-out leaves the page, its data and the last seen marker as they were.
    if (!removed) return reply(removed.take_error());
    // This shell's own marker: its watch must not act on it a second time.
    last_seen_signout.exchange(signin::read_signed_out_at(signin::shared_signin_dir()));
    signin_log("forget: this app clears its cookies now");
    (void)view->clear_all_browsing_data();
    if (auto panel = lx::url::parse(settings::panel_address)) (void)view->navigate(panel->href());
    reply(lx::webapp::Json(removed.value()));
  });
}

}  // namespace lumox
