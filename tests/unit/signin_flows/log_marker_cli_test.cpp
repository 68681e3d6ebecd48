/*
 * Checks the text and arithmetic behind sign-in reports on fixed inputs, with neither a vault nor
 * a platform: the log line, the sign-out marker, and the results of the command-line modes. The
 * marker tests go from computing the next value to its trip through the file and back. The line
 * tests hand a ready-made result to a function and compare descriptor, text and exit status. The
 * tests depend on no order among themselves, since each makes its own pipe, directory or inputs.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "shared-signin/net/signout_marker.h"
#include "signin/cli_lines.h"
#include "signin/sign_out_everywhere.h"
#include "signin/signin_log.h"
#include "test_support.h"

namespace {

using namespace lumox;
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

TEST(SigninLog, OneWholeLinePerMessage) {
  EXPECT_EQ(signin_log_line("start: off"), "[lumox-signin] start: off\n");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Lines of many threads at once arrive whole, never interleaved.
  std::vector<std::thread> writers;
  // Nothing reads the pipe until the writers are joined, so all output has to fit in the pipe's
  // buffer or join() would hang. It is 400 lines of at most 38 bytes, about 15 kB.
  for (int t = 0; t < 8; ++t)
    writers.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) signin_log_to(fds[1], "mint: writer " + std::to_string(t) + " line " + std::to_string(i));
    });
  for (auto& w : writers) w.join();
  // With the write end still open, the read loop below would block after the last line instead of
  // getting 0.
  close(fds[1]);
  std::string all;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) all.append(buf, size_t(n));
  close(fds[0]);
  std::istringstream in(all);
  std::set<std::string> seen;
  for (std::string line; std::getline(in, line);) {
    // A line cut in two by another writer fails here or lowers the count below; 8 writers times 50
    // distinct messages make 400.
    ASSERT_EQ(line.rfind("[lumox-signin] mint: writer ", 0), 0u) << line;
    seen.insert(line);
  }
  EXPECT_EQ(seen.size(), 400u);
}

TEST(SignoutMarker, NextValueIsAlwaysGreaterExceptAtTheTop) {
  struct Case {
    int64_t previous, now, want;
  };
  const Case cases[] = {
      {0, 1700000000000, 1700000000000},              // no marker before: the current time
      {1700000000000, 1700000000500, 1700000000500},  // an older marker: the current time
      {1800000000000, 1700000000000, 1800000000001},  // a marker in the future: previous + 1
      {1700000000000, 1700000000000, 1700000000001},  // the same millisecond: still greater
      {-5, 0, 0},                                     // a negative marker (clock before the epoch)
      {kMax - 1, 0, kMax},
      {kMax, 1700000000000, kMax},  // no successor: kept, never overflowing
  };
  for (const auto& c : cases)
    EXPECT_EQ(next_signout_marker(c.previous, c.now), c.want) << c.previous << " at " << c.now;
}

TEST(SignoutMarker, WrittenWholeAndReadBack) {
  lx_test::TempDir dir;
  // The old content is longer than the new, so an overwrite that did not shorten the file would
  // leave a tail behind.
  lx_test::write_file(dir.file("signed-out-at"), "99999999999999999999 and more text that is longer\n");
  ASSERT_TRUE(write_signed_out_at(dir.path(), 1700000000123));
  EXPECT_EQ(lx_test::read_file(dir.file("signed-out-at")), "1700000000123\n");
  EXPECT_EQ(signin::read_signed_out_at(dir.path()), 1700000000123);
  ASSERT_TRUE(write_signed_out_at(dir.path(), kMax));
  EXPECT_EQ(signin::read_signed_out_at(dir.path()), kMax);

  // The parent directory does not exist: the write reports failure and does not create it.
  EXPECT_FALSE(write_signed_out_at(dir.file("missing/below"), 1));
}

TEST(CliLines, StateLine) {
  using Kind = signin::RecordLookup::Kind;
  struct Case {
    Kind kind;
    const char* want;
  };
  const Case cases[] = {
      {Kind::Found, "shared sign-in: signed in\n"},
      {Kind::NoRecord, "shared sign-in: signed out\n"},
      {Kind::VaultError, "shared sign-in: signed out\n"},
  };
  for (const auto& c : cases) {
    signin::RecordLookup lookup;
    lookup.kind = c.kind;
    // The error text is set for every kind, and the exact comparison shows that it never reaches
    // the printed line.
    lookup.error = "Cannot autolaunch D-Bus without X11 $DISPLAY";
    CliLine line = signin_state_line(lookup);
    EXPECT_EQ(line.fd, 1);
    EXPECT_EQ(line.text, c.want);
    EXPECT_EQ(line.status, 0);
  }
}

TEST(CliLines, SignoutLine) {
  struct Case {
    // Both bool values are successes: true means a record was removed, false that there was none.
    // Errors go to descriptor 2 with status 2.
    SigninOutcome<bool> outcome;
    int fd;
    const char* want;
    int status;
  };
  const Case cases[] = {
      {true, 1, "shared sign-in: signed out (record removed)\n", 0},
      {false, 1, "shared sign-in: signed out (no record)\n", 0},
      {SignoutError::busy(), 2, "shared sign-in: sign-out failed (busy)\n", 2},
      {SignoutError::refused(), 2, "shared sign-in: sign-out failed (refused)\n", 2},
      {SignoutError::no_vault(), 2, "shared sign-in: sign-out failed (no-vault)\n", 2},
      {SignoutError::other("unavailable"), 2, "shared sign-in: sign-out failed (unavailable)\n", 2},
  };
  for (const auto& c : cases) {
    CliLine line = signout_line(c.outcome);
    EXPECT_EQ(line.fd, c.fd) << c.want;
    EXPECT_EQ(line.text, c.want);
    EXPECT_EQ(line.status, c.status) << c.want;
  }
}

}  // namespace
