// The `signed-out-at` marker: when the user last signed out everywhere, in ms since the epoch.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumox::signin {

// The most of the marker that is read: far more than a value and white space need. A larger
// file is no marker, whatever it holds.
inline constexpr size_t kSignedOutAtReadLimit = 4096;

// The marker's value; 0 when it is absent, not a regular file, unreadable, larger than
// kSignedOutAtReadLimit, not UTF-8 or not a decimal number, or when `dir` is not a directory
// that may be used (open_shared_dir).
int64_t read_signed_out_at(const std::string& dir);
// The same inside the shared directory open as `dir_fd`.
int64_t read_signed_out_at_in(int dir_fd);

// Decimal with an optional single sign, surrounded by Unicode white space; nothing otherwise.
std::optional<int64_t> parse_signed_out_at(std::string_view text);

// The marker's file contents for a value: decimal and one line feed.
std::string signed_out_at_text(int64_t value);

}  // namespace lumox::signin
