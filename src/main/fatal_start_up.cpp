#include "main/fatal_start_up.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace lumox {

void fail_start_up(std::string_view line) {
  std::string text(line);
  text += '\n';
  (void)!::write(STDERR_FILENO, text.data(), text.size());
  std::exit(kStartUpFailedStatus);
}

}  // namespace lumox
