#include "net/shared_dir.h"

#include <cstdio>

#include "sys/env.h"
#include "sys/fs.h"

namespace lumox::signin {

uint32_t home_hash(std::string_view bytes) {
  uint32_t h = 0x84222325u;
  for (char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x1b3u;
  }
  return h;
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
  return lx::sys::join_path(base, name);
}

}  // namespace lumox::signin
