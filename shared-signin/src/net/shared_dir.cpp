#include "net/shared_dir.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "sys/env.h"
#include "sys/os_error.h"

namespace lumox::signin {

uint32_t home_hash(std::string_view bytes) {
  uint32_t h = 0x84222325u;
  for (char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x1b3u;
  }
  return h;
}

std::string join_path(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

lx::Status create_dir_all(const std::string& path) {
  if (path.empty()) return lx::Error{lx::sys::os_error_text(ENOENT)};
  std::string dir = path;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // Each prefix ending before a slash, then the whole path.
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '/') continue;
    if (dir[i - 1] == '/') continue;
    std::string prefix = dir.substr(0, i);
    if (mkdir(prefix.c_str(), 0777) == 0) continue;
    int err = errno;
    struct stat st {};
    // A non-directory in the middle is reported by the next mkdir (ENOTDIR).
    if (err == EEXIST && (i < dir.size() || (stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode))))
      continue;
    return lx::Error{lx::sys::os_error_text(err)};
  }
  return lx::ok_status();
}

std::string shared_signin_dir() {
  if (auto dir = lx::sys::env_raw("LUMOX_SIGNIN_DIR"); dir && !dir->empty()) return *dir;

  std::string base;
  if (auto run = lx::sys::env_raw("XDG_RUNTIME_DIR"); run && !run->empty()) {
    base = *run;
  } else if (auto tmp = lx::sys::env_raw("TMPDIR")) {
    base = *tmp;
  } else {
    base = "/tmp";
  }

  auto home = lx::sys::env_utf8("HOME");
  uint32_t h = home_hash(home ? std::string_view(*home) : std::string_view());
  char name[32];
  std::snprintf(name, sizeof name, "lumox-signin-%08x", h);
  return join_path(base, name);
}

}  // namespace lumox::signin
