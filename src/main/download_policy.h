// The shell's decision on every download of every web view: only from trusted pages and
// addresses (trust_rules.h), saved under a fresh name in the user's download directory, one
// line on standard error per decision.
#pragma once
#include <string>
#include <string_view>

#include "webapp/app.h"

namespace lumox {

lx::webapp::DownloadPolicy shell_download_policy();

// An address as the log shows it: without user name, password, query or fragment; a data:
// address only as "data:".
std::string address_for_log(std::string_view address);

}  // namespace lumox
