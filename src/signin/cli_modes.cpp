// The command-line modes. They run before GTK or WebKit start and need no display.
#include "signin/cli_modes.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "shared-signin/net/shared_dir.h"
#include "shared-signin/net/signin_context.h"
#include "signin/cli_lines.h"
#include "signin/sign_out_everywhere.h"
#include "signin/signin_platform.h"

namespace lumox {

CliLine signin_state_line(const signin::RecordLookup& lookup) {
  return {STDOUT_FILENO, std::string("shared sign-in: ") + (lookup.found() ? "signed in" : "signed out") + "\n", 0};
}

CliLine signout_line(const SigninOutcome<bool>& outcome) {
  if (outcome.ok())
    return {STDOUT_FILENO,
            std::string("shared sign-in: signed out (") + (outcome.value() ? "record removed" : "no record") + ")\n", 0};
  return {STDERR_FILENO, "shared sign-in: sign-out failed (" + outcome.error().text() + ")\n", 2};
}

CliLine unusable_dir_line(const std::string& dir, const std::string& reason) {
  return {STDERR_FILENO, "shared sign-in: sign-out failed (" + signin::unusable_dir_text(dir, reason) + ")\n", 2};
}

namespace {

[[noreturn]] void print_and_exit(const CliLine& line) {
  size_t done = 0;
  while (done < line.text.size()) {
    ssize_t n = ::write(line.fd, line.text.data() + done, line.text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A closed or full stream: the status still tells the outcome.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  std::exit(line.status);
}

}  // namespace

void print_signin_state() {
  CliLine line = [] {
    signin::SigninContext context = make_signin_context();
    // No lock is held here: an unlock prompt may wait for the person.
    if (auto unlocked = signin::vault_unlock(context.vault, &context.vault_budget); !unlocked) {
      signin::RecordLookup failed;
      failed.kind = signin::RecordLookup::Kind::VaultError;
      failed.error = unlocked.error();
      return signin_state_line(failed);
    }
    return signin_state_line(signin::read_shared_record(context.vault, &context.vault_budget));
  }();
  print_and_exit(line);
}

void signout_from_command_line() {
  CliLine line = [] {
    signin::SigninContext context = make_signin_context();
    // Said as it is here; the flows only learn that the lock could not be taken.
    if (auto ready = signin::prepare_shared_dir(context.dir); !ready) return unusable_dir_line(context.dir, ready.error());
    return signout_line(sign_out_everywhere(context));
  }();
  print_and_exit(line);
}

}  // namespace lumox
