// The one line each command-line mode prints, where it goes and the exit status it ends with.
#pragma once
#include <string>

#include "shared-signin/net/vault.h"
#include "signin/signout_error.h"

namespace lumox {

struct CliLine {
  int fd;            // 1 or 2
  std::string text;  // one line, ending in "\n"
  int status;        // the process's exit status
};

// "shared sign-in: signed in" / "signed out" (a vault failure too), status 0.
CliLine signin_state_line(const signin::RecordLookup& lookup);

// "shared sign-in: signed out (record removed|no record)" with 0, or
// "shared sign-in: sign-out failed (<word>)" on standard error with 2.
CliLine signout_line(const SigninOutcome<bool>& outcome);

// "shared sign-in: sign-out failed (the shared directory DIR cannot be used: REASON)" on
// standard error with 2.
CliLine unusable_dir_line(const std::string& dir, const std::string& reason);

}  // namespace lumox
