// The shell's decision on every download of every web view: only from trusted pages and
// addresses, started by the page or the person (trust_rules.h), written in a folder of the
// shell's own and moved to a fresh name in the user's download directory once whole; one line
// on standard error per download: refused, cancelled, failed or saving.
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
