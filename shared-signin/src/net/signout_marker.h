// The `signed-out-at` marker: when the user last signed out everywhere, in ms since the epoch.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumox::signin {

// The marker's value; 0 when it is absent, not a regular file, unreadable, not UTF-8 or not a
// decimal number, or when `dir` is not a directory that may be used (check_shared_dir).
int64_t read_signed_out_at(const std::string& dir);

// Decimal with an optional single sign, surrounded by Unicode white space; nothing otherwise.
std::optional<int64_t> parse_signed_out_at(std::string_view text);

// The marker's file contents for a value: decimal and one line feed.
std::string signed_out_at_text(int64_t value);

}  // namespace lumox::signin
