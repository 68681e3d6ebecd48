// Installer chunks: 64 MiB sent as 1 MiB chunks of base64, decoded and appended by the command
// body; beside it coreutils `base64 -d` of the same text into a file.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../tests/unit/window_update/encode_base64.h"
#include "main/base64.h"
#include "main/installer_update.h"
#include "sys/spawn.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t kChunk = 1 << 20;
constexpr size_t kChunks = 64;
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

double best_of(int runs, auto&& body) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) best = std::min(best, body());
  return best;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/lumox-update-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path tmp = tmpl;
  setenv("TMPDIR", tmpl, 1);

  // Pseudo-random bytes, so nothing compresses or repeats in the caches.
  std::vector<std::string> chunks;
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (size_t c = 0; c < kChunks; ++c) {
    std::string raw(kChunk, '\0');
    for (char& b : raw) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      b = static_cast<char>(x);
    }
    chunks.push_back(lumox::testing::encode_base64(raw));
  }
  const double bytes = double(kChunk) * kChunks;

  double decode = best_of(5, [&] {
    auto t0 = Clock::now();
    size_t n = 0;
    for (const auto& c : chunks) n += lumox::decode_base64(c)->size();
    if (n != kChunk * kChunks) std::abort();
    return seconds_since(t0);
  });

  lumox::DownloadSlot slot;
  double body = best_of(5, [&] {
    if (!lumox::begin_update(slot, "bench.deb", kChunk * kChunks).ok()) std::abort();
    auto t0 = Clock::now();
    for (const auto& c : chunks)
      if (!lumox::append_update_chunk(slot, c, [](uint64_t, uint64_t, int32_t) {}).ok()) std::abort();
    return seconds_since(t0);
  });

  {
    std::ofstream all(tmp / "all.b64", std::ios::binary);
    for (const auto& c : chunks) all << c;
  }
  double coreutils = best_of(5, [&] {
    auto t0 = Clock::now();
    std::string cmd = "base64 -d < '" + (tmp / "all.b64").string() + "' > '" + (tmp / "all.bin").string() + "'";
    auto child = lx::sys::spawn({"sh", "-c", cmd});
    if (!child.ok() || *lx::sys::wait_child(*child) != 0) std::abort();
    return seconds_since(t0);
  });

  std::printf("update chunks: %zu x %zu KiB decoded (best of 5)\n", kChunks, kChunk / 1024);
  std::printf("  decode only                   %6.2f GiB/s\n", bytes / kGiB / decode);
  std::printf("  command body (decode+append)  %6.2f GiB/s\n", bytes / kGiB / body);
  std::printf("  coreutils base64 -d to a file %6.2f GiB/s\n", bytes / kGiB / coreutils);
  std::printf("  ratio body / coreutils        %6.2f\n", coreutils / body);
  std::printf("  ratio decode / coreutils      %6.2f\n", coreutils / decode);

  std::error_code ec;
  fs::remove_all(tmp, ec);
  return 0;
}
