// libFuzzer target: every input is read by parse_json and by nlohmann's parser, and the two must
// agree on the verdict and the value (see tests/unit/json/differential.h). Built by fuzz.sh.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "differential.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string why = lx::json::differential::disagreement(text);
  if (!why.empty()) {
    std::fprintf(stderr, "parse_json disagrees with nlohmann: %s\n", why.c_str());
    std::abort();
  }
  return 0;
}
