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
std::optional<std::string> read_whole_file(const std::string& path) {
  auto fd = lx::sys::open_regular(path, O_RDONLY);
  if (!fd) return std::nullopt;
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd->get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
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
  for (char c : t)
    if (c < '0' || c > '9') return std::nullopt;
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), magnitude);
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  constexpr uint64_t kMaxPositive = static_cast<uint64_t>(INT64_MAX);
  if (!negative) {
    if (magnitude > kMaxPositive) return std::nullopt;
    return static_cast<int64_t>(magnitude);
  }
  if (magnitude > kMaxPositive + 1) return std::nullopt;
  if (magnitude == kMaxPositive + 1) return INT64_MIN;
  return -static_cast<int64_t>(magnitude);
}

int64_t read_signed_out_at(const std::string& dir) {
  // A directory someone else controls could say anything.
  if (!check_shared_dir(dir)) return 0;
  auto text = read_whole_file(lx::sys::join_path(dir, kSignedOutAtFile));
  if (!text) return 0;
  return parse_signed_out_at(*text).value_or(0);
}

std::string signed_out_at_text(int64_t value) { return std::to_string(value) + "\n"; }

}  // namespace lumox::signin
