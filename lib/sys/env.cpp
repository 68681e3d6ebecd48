#include "sys/env.h"

#include <cstdlib>

#include "sys/text.h"

namespace lx::sys {

std::optional<std::string> env_raw(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

std::optional<std::string> env_utf8(const char* name) {
  auto v = env_raw(name);
  if (!v || !is_valid_utf8(*v)) return std::nullopt;
  return v;
}

std::string temp_directory() {
  auto tmp = env_raw("TMPDIR");
  return tmp && !tmp->empty() ? *tmp : std::string("/tmp");
}

}  // namespace lx::sys
