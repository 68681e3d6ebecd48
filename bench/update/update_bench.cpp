// Installer chunks: 64 MiB sent as 1 MiB chunks of base64, decoded and appended by the command
// body alone and through real page calls; beside it coreutils `base64 -d` of the same text into
// a file. The page run needs a display (tools/test-env); without one it is skipped.
#include <gtk/gtk.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <optional>
#include <vector>

#include "../../tests/unit/window_update/encode_base64.h"
#include "main/installer_update.h"
#include "sys/base64.h"
#include "sys/spawn.h"
#include "shell_app.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t kChunk = 1 << 20;
// The page script below repeats the chunk size, the count and the total as literals, so a change
// here has to be made there too.
constexpr size_t kChunks = 64;
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The body times itself and returns seconds, which lets it do untimed preparation before starting
// its clock. The smallest result wins; with no runs the starting value 1e9 comes back.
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
  // Set before the first update begins, so code that asks for the temporary directory gets the one
  // removed at the end.
  setenv("TMPDIR", tmpl, 1);

  // Pseudo-random bytes, so nothing compresses or repeats in the caches.
  std::vector<std::string> chunks;
  // A fixed seed gives the same bytes on every run. It must not be zero, since this shift-and-xor
  // generator would then stay at zero.
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (size_t c = 0; c < kChunks; ++c) {
    std::string raw(kChunk, '\0');
    for (char& b : raw) {
      // The state carries on from chunk to chunk, so the chunks differ. Each byte is the low eight
      // bits of the state.
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      b = static_cast<char>(x);
    }
    // Padded base64 turns 1,048,576 bytes into 349,526 groups of four, or 1,398,104 characters.
    // This happens before any clock starts.
    chunks.push_back(lumox::testing::encode_base64(raw));
  }
  // Throughput counts decoded bytes, not the longer base64 text.
  const double bytes = double(kChunk) * kChunks;

  double decode = best_of(5, [&] {
    auto t0 = Clock::now();
    size_t n = 0;
    for (const auto& c : chunks) n += lx::sys::decode_base64(c)->size();
    // Checks the decoded size and also makes the result matter, so the decoding can't be optimised
    // away.
    if (n != kChunk * kChunks) std::abort();
    return seconds_since(t0);
  });

  lumox::DownloadSlot slot;
  double body = best_of(5, [&] {
    // Each run begins a new update in the same slot, ahead of the clock, so only decoding and
    // appending are timed. The progress callback does nothing.
    if (!lumox::begin_update(slot, "bench.deb", kChunk * kChunks).ok()) std::abort();
    auto t0 = Clock::now();
    for (const auto& c : chunks)
      if (!lumox::append_update_chunk(slot, c, [](uint64_t, uint64_t, int32_t) {}).ok()) std::abort();
    return seconds_since(t0);
  });

  {
    // The enclosing block closes the stream, so the whole text is written out before base64 opens
    // the file.
    std::ofstream all(tmp / "all.b64", std::ios::binary);
    for (const auto& c : chunks) all << c;
  }
  double coreutils = best_of(5, [&] {
    // This time includes starting the shell and base64 as well as writing the output file.
    auto t0 = Clock::now();
    std::string cmd = "base64 -d < '" + (tmp / "all.b64").string() + "' > '" + (tmp / "all.bin").string() + "'";
    auto child = lx::sys::spawn({"sh", "-c", cmd});
    if (!child.ok() || *lx::sys::wait_child(*child) != 0) std::abort();
    return seconds_since(t0);
  });

  // The same amount from a page: one 1 MiB chunk made there, sent 64 times through core.invoke.
  std::optional<double> page;
  // Unlike gtk_init, this returns false without a display instead of ending the process.
  if (gtk_init_check(nullptr, nullptr)) {
    webview_test::run_app(webview_test::asset_window("main"), [&](webview_test::AppHandle app) {
      auto w = app.get_window("main");
      // The update commands answer only pages on the panel's host.
      if (!w || !webview_test::show_page_at(*w, "https://app.lumox.example/app/task-league")) return;
      // Random bytes are fetched 65,536 at a time, the most getRandomValues accepts per call. The
      // string is built from 32,768-byte slices to keep the argument count of fromCharCode
      // manageable. The base64 text is made once, before the clock, and beginning an update is
      // untimed here too.
      auto got = webview_test::run_js(*w,
                                "const raw = new Uint8Array(1 << 20);"
                                "for (let i = 0; i < raw.length; i += 65536) crypto.getRandomValues(raw.subarray(i, i + 65536));"
                                "let bin = ''; for (let i = 0; i < raw.length; i += 32768)"
                                "  bin += String.fromCharCode.apply(null, raw.subarray(i, i + 32768));"
                                "const data = btoa(bin);"
                                "const invoke = window.__LX_SHELL__.core.invoke;"
                                "let best = Infinity;"
                                "for (let run = 0; run < 3; ++run) {"
                                "  await invoke('lumox_update_begin', {filename: 'page.deb', total: 64 << 20});"
                                "  const t0 = performance.now();"
                                "  for (let i = 0; i < 64; ++i) await invoke('lumox_update_chunk', {data});"
                                "  best = Math.min(best, performance.now() - t0);"
                                "}"
                                "return best;",
                                std::chrono::seconds(300));
      // The page measures in milliseconds; the other results are in seconds.
      if (got.ok() && got->is_number()) page = got->get<double>() / 1000.0;
      else std::fprintf(stderr, "page run failed: %s\n", got.ok() ? got->dump().c_str() : got.error().c_str());
    });
  }

  std::printf("update chunks: %zu x %zu KiB decoded (best of 5)\n", kChunks, kChunk / 1024);
  // bytes / kGiB is 0.0625 here, so a pass of 0.05 s prints 1.25 GiB/s.
  std::printf("  decode only                   %6.2f GiB/s\n", bytes / kGiB / decode);
  std::printf("  command body (decode+append)  %6.2f GiB/s\n", bytes / kGiB / body);
  std::printf("  coreutils base64 -d to a file %6.2f GiB/s\n", bytes / kGiB / coreutils);
  // The times are divided the other way round to give a ratio of speeds: 0.10 s for coreutils
  // against 0.05 s for the body prints 2.00, and above 1 the body is faster.
  std::printf("  ratio body / coreutils        %6.2f\n", coreutils / body);
  std::printf("  ratio decode / coreutils      %6.2f\n", coreutils / decode);
  if (page) {
    std::printf("  through page calls (best of 3) %5.2f GiB/s\n", bytes / kGiB / *page);
    std::printf("  ratio page / coreutils        %6.2f\n", coreutils / *page);
    std::printf("  ratio page / body             %6.2f\n", body / *page);
  } else {
    std::printf("  through page calls            skipped (no display: run under tools/test-env)\n");
  }

  std::error_code ec;
  fs::remove_all(tmp, ec);
  return 0;
}
