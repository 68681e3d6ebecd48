// The browser hand-off address: the platform signs the page in with a ticket, then sends it on.
#pragma once
#include <string>
#include <string_view>

namespace lumox::signin {

// Every byte other than ASCII letters, digits and - . _ ~ becomes %XX (upper-case hex).
std::string percent_encode_component(std::string_view text);

// A same-site path starting with exactly one "/", taken from an address or a path.
std::string normalize_next_path(std::string_view text);

// The platform's `base_url` + "/api/sso/session?ticket=" + encoded ticket + "&next=" + encoded
// path. `next_path` is expected to be normalised already.
std::string handoff_url(std::string_view base_url, std::string_view ticket, std::string_view next_path);

}  // namespace lumox::signin
