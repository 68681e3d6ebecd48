/*
 * Turns the marker file in the shared directory into a number, and a number back into the file's
 * text. Both readers take one path: open the file relative to a directory descriptor, read a
 * bounded amount, parse it strictly. A failure at any step gives 0, so callers cannot tell a bad
 * marker from one that holds 0.
 */
#include "shared-signin/net/signout_marker.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>

#include "shared-signin/net/shared_dir.h"
#include "sys/fs.h"
#include "sys/text.h"

namespace lumox::signin {

namespace {
// Only a regular file counts: a FIFO or a device there must not block or feed the reader.
std::optional<std::string> read_marker_file(int dir_fd) {
  auto fd = lx::sys::open_regular_at(dir_fd, std::string(kSignedOutAtFile), O_RDONLY);
  if (!fd) return std::nullopt;
  auto text = lx::sys::read_at_most(fd->get(), kSignedOutAtReadLimit);
  if (!text) return std::nullopt;
  return std::move(*text);
}
}  // namespace

std::optional<int64_t> parse_signed_out_at(std::string_view text) {
  if (!lx::sys::is_valid_utf8(text)) return std::nullopt;
  std::string_view t = lx::sys::trim_unicode(text);
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return std::nullopt;
  // A second sign ends here: "+-5" has become "-5", and "-" is no digit.
  for (char c : t)
    if (c < '0' || c > '9') return std::nullopt;
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), magnitude);
  // Digits beyond the range of uint64_t set ec, so an overlong number is refused, not wrapped.
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  constexpr uint64_t kMaxPositive = static_cast<uint64_t>(INT64_MAX);
  if (!negative) {
    if (magnitude > kMaxPositive) return std::nullopt;
    return static_cast<int64_t>(magnitude);
  }
  if (magnitude > kMaxPositive + 1) return std::nullopt;
  // 9223372036854775808 does not fit a positive int64_t, so it cannot be cast and then negated
  // like smaller magnitudes.
  if (magnitude == kMaxPositive + 1) return INT64_MIN;
  return -static_cast<int64_t>(magnitude);
}

int64_t read_signed_out_at(const std::string& dir) {
  // A directory someone else controls could say anything.
  auto opened = open_shared_dir(dir);
  if (!opened) return 0;
  return read_signed_out_at_in(opened->get());
}

int64_t read_signed_out_at_in(int dir_fd) {
  auto text = read_marker_file(dir_fd);
  if (!text) return 0;
  return parse_signed_out_at(*text).value_or(0);
}

std::string signed_out_at_text(int64_t value) { return std::to_string(value) + "\n"; }

}  // namespace lumox::signin
