// The bodies of the sign-in commands, apart from the page call that carries them: the caller
// supplies the own-page verdict, the web view, the runtime, the job and where the reply goes.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "shared-signin/net/vault.h"
#include "signin/page_view.h"
#include "tasks/runtime.h"
#include "webapp/app.h"

namespace lumox {

using ArgJob = std::function<lx::Result<bool>(const std::string& arg, const std::string& dir)>;
using DirJob = std::function<lx::Result<bool>(const std::string& dir)>;
using ReplyTo = std::function<void(lx::webapp::Reply)>;

// {"signed_in": bool}, or "no" from a foreign page. With the switch on, reads the record at
// `vault_names()` on the calling thread.
lx::webapp::Reply signin_state_body(bool own_page, const std::function<signin::VaultNames()>& vault_names);

// Mint and share: "no", false when switched off, else `job` on the blocking pool; true, the
// job's word, or "worker" when it could not be joined.
void signin_store_body(bool own_page, const std::string& arg, const ArgJob& job, lx::tasks::Runtime& runtime,
                       ReplyTo reply);

// false at once when switched off; else the forget job on the blocking pool ("worker" when it
// could not be joined).
void forget_shared_signin(lx::tasks::Runtime& runtime, const DirJob& job, std::function<void(lx::Result<bool>)> then);

// After a successful forget (also when switched off): takes the new marker as seen, clears the
// view and loads the built-in panel address.
void forget_here_body(bool own_page, std::shared_ptr<PageView> view, lx::tasks::Runtime& runtime, const DirJob& job,
                      ReplyTo reply);

}  // namespace lumox
