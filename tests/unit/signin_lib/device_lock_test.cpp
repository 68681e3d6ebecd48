/*
 * Tests a lock made of one file, device.lock in a shared directory, on real files under /tmp.
 * acquire_device_lock has three results that the tests keep apart: an error when the directory
 * cannot be used, an empty optional when the wait ran out, and a guard that owns the file until it
 * is released or destroyed. The detail variants accept a clock or other timings, so stale age and
 * renewal can be tested without long waits. Tests that need a real rival fork child processes,
 * which report through pipes or exit codes.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "clock_slack.h"
#include "shared-signin/net/device_lock.h"
#include "shared-signin/net/shared_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lumox::signin::acquire_device_lock;
using lumox::signin::DeviceLock;

class DeviceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/lx-lock-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    // Two levels below the root and not created here, so acquiring has to make both the parent and
    // the directory.
    dir_ = (root_ / "a" / "b").string();
    lock_ = dir_ + "/device.lock";
  }
  void TearDown() override { fs::remove_all(root_); }

  // A lock file left by someone else, dated `mtime`.
  void leave_lock_file(timespec mtime) {
    fs::create_directories(dir_);
    // The temporary stream is closed at the end of this statement, so the write cannot change the
    // time set below.
    std::ofstream(lock_) << "99999\n";
    timespec times[2] = {mtime, mtime};
    ASSERT_EQ(utimensat(AT_FDCWD, lock_.c_str(), times, 0), 0);
  }

  fs::path root_;
  std::string dir_;
  std::string lock_;
};

TEST_F(DeviceLockTest, AcquireCreatesDirAndFileReleaseRemovesOnce) {
  auto got = acquire_device_lock(dir_, 3s);
  ASSERT_TRUE(got.ok()) << got.error();
  ASSERT_TRUE(got->has_value());
  DeviceLock& lock = **got;
  EXPECT_TRUE(lock.held());
  EXPECT_EQ(lock.path(), lock_);

  struct stat st {};
  ASSERT_EQ(stat(dir_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::string contents;
  std::getline(std::ifstream(lock_), contents);
  // The holder's process id is the file's first line; tests below use it to tell a takeover from
  // the "99999" left by someone else.
  EXPECT_EQ(contents, std::to_string(getpid()));

  lumox::signin::release_device_lock(lock);
  EXPECT_FALSE(lock.held());
  EXPECT_FALSE(fs::exists(lock_));
  // A second release must not remove a lock someone else has taken since.
  std::ofstream(lock_) << "other\n";
  lumox::signin::release_device_lock(lock);
  EXPECT_TRUE(fs::exists(lock_));
}

TEST_F(DeviceLockTest, GuardReleasesWhenDroppedAndMovesOwnership) {
  {
    auto got = acquire_device_lock(dir_, 1s);
    ASSERT_TRUE(got.ok() && got->has_value());
    // Moving hands the file over: the source no longer holds it, and the file must last exactly as
    // long as the new guard.
    DeviceLock moved = std::move(**got);
    EXPECT_FALSE((*got)->held());
    EXPECT_TRUE(moved.held());
    { DeviceLock dropped_source = std::move(**got); }  // an unheld guard removes nothing
    EXPECT_TRUE(fs::exists(lock_));
  }
  EXPECT_FALSE(fs::exists(lock_));
}

// Anyone can make a directory of the predicted name in a shared temporary directory first. A
// directory that another user could fill is neither used nor changed.
TEST_F(DeviceLockTest, DirectoryOthersCouldWriteOrAnotherUserOwnsIsNotUsed) {
  // The reason is only the start of the expected message, since the last one goes on with the uid
  // of whoever runs the test.
  struct Case { const char* name; mode_t mode; bool other_owner; const char* reason; };
  const Case cases[] = {
      {"sticky and open to all, like /tmp", 01777, false, "it is writable by group or others"},
      {"group-writable", 0770, false, "it is writable by group or others"},
      {"other-writable", 0703, false, "it is writable by group or others"},
      {"another user's, private", 0700, true, "it is owned by uid 4242, not by this user (uid "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Set with chmod because the mode of a newly created directory is cut down by the umask.
    ASSERT_EQ(chmod(dir_.c_str(), c.mode), 0);
    if (c.other_owner) {
      if (geteuid() != 0) continue;  // only root can give a directory away
      ASSERT_EQ(chown(dir_.c_str(), 4242, 4242), 0);
    }
    auto got = acquire_device_lock(dir_, 100ms);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().rfind(c.reason, 0), 0u) << got.error();
    struct stat st {};
    ASSERT_EQ(stat(dir_.c_str(), &st), 0);
    // The mask includes the sticky bit, so 01777 must still read as 01777: a refused directory
    // keeps its mode.
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_FALSE(fs::exists(lock_));
    EXPECT_FALSE(lumox::signin::check_shared_dir(dir_).ok());
  }
}

TEST_F(DeviceLockTest, SymbolicLinkToAnOwnDirectoryIsNotUsed) {
  fs::create_directories(root_ / "real");
  // The target is owned by this user and private, so it would be accepted itself; the link alone
  // must cause the refusal.
  ASSERT_EQ(chmod((root_ / "real").c_str(), 0700), 0);
  fs::create_directories(fs::path(dir_).parent_path());
  fs::create_directory_symlink(root_ / "real", dir_);
  // With a trailing slash the system follows the link even for lstat, so that spelling needs a
  // case of its own.
  for (const std::string& path : {dir_, dir_ + "/"}) {
    auto got = acquire_device_lock(path, 100ms);
    ASSERT_FALSE(got.ok()) << path;
    EXPECT_EQ(got.error(), "it is a symbolic link") << path;
  }
  EXPECT_FALSE(fs::exists(root_ / "real" / "device.lock"));
}

// Others may read a 0755 directory but not write to it, so nobody else can have put files there.
// It is accepted and narrowed, unlike the 0770 directory above, which is refused.
TEST_F(DeviceLockTest, OwnReadableDirectoryIsNarrowedTo0700) {
  fs::create_directories(dir_);
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  auto got = acquire_device_lock(dir_, 1s);
  ASSERT_TRUE(got.ok() && got->has_value()) << (got.ok() ? "" : got.error());
  struct stat st {};
  ASSERT_EQ(stat(dir_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// Only a regular file is a lock: a link, a FIFO or a socket planted at the path is cleared away,
// and nothing is written through it.
TEST_F(DeviceLockTest, LockPathThatIsNoRegularFileIsClearedNotFollowed) {
  const std::string target = (root_ / "victim").string();
  for (const char* kind : {"symlink", "dangling symlink", "fifo"}) {
    SCOPED_TRACE(kind);
    // The directory is kept from one kind to the next; the release at the end of each round frees
    // the path for the next one.
    fs::create_directories(dir_);
    std::ofstream(target) << "keep me\n";
    if (std::string(kind) == "symlink") fs::create_symlink(target, lock_);
    else if (std::string(kind) == "dangling symlink") fs::create_symlink(root_ / "nowhere", lock_);
    else ASSERT_EQ(mkfifo(lock_.c_str(), 0600), 0);
    auto got = acquire_device_lock(dir_, 500ms);
    ASSERT_TRUE(got.ok() && got->has_value()) << (got.ok() ? "no lock" : got.error());
    struct stat st {};
    // lstat looks at the path itself, so a link that was left in place would not pass for a
    // regular file.
    ASSERT_EQ(lstat(lock_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    std::string contents;
    std::getline(std::ifstream(target), contents);
    EXPECT_EQ(contents, "keep me");
    // Opening the dangling link for creation would have made this file.
    EXPECT_FALSE(fs::exists(root_ / "nowhere"));
    (*got)->release();
  }
}

// Two ways to fail: a directory below a regular file gives ENOTDIR (20), and a regular file where
// the directory should be gives EEXIST (17). The error is the system's text followed by the
// number.
TEST_F(DeviceLockTest, DirectoryThatCannotBeMadeGivesTheOsErrorText) {
  std::ofstream(root_ / "file") << "x";
  auto got = acquire_device_lock((root_ / "file" / "sub").string(), 1s);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), "Not a directory (os error 20)");
  auto on_file = acquire_device_lock((root_ / "file").string() + "/", 1s);
  ASSERT_FALSE(on_file.ok());
  EXPECT_EQ(on_file.error(), "File exists (os error 17)");
}

// The limit itself still counts as fresh: modified at 1000 s and seen at 1020 s is exactly 20 s
// and not stale, while one nanosecond more is. The same holds for times ahead of now, so the age
// is compared without its sign.
TEST(DeviceLockStaleness, StrictlyOverTwentySecondsEitherSideOfNow) {
  struct Case { timespec modified, now; bool stale; };
  const Case cases[] = {
      {{1000, 0}, {1020, 0}, false},
      {{1000, 0}, {1020, 1}, true},
      {{1000, 0}, {1020, 1000000}, true},
      {{1000, 999999999}, {1020, 999999999}, false},
      {{1000, 0}, {1000, 0}, false},
      {{0, 0}, {1700000000, 0}, true},
      // Dated ahead by a clock that was wrong, or set so on purpose: the same 20 s hold.
      {{1020, 0}, {1000, 0}, false},
      {{1020, 1}, {1000, 0}, true},
      {{2000, 0}, {1000, 0}, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lumox::signin::lock_is_stale(c.modified, c.now), c.stale)
        << c.modified.tv_sec << "." << c.modified.tv_nsec << " vs " << c.now.tv_sec << "." << c.now.tv_nsec;
}

TEST_F(DeviceLockTest, FileTwentySecondsOldExactlyIsKept) {
  const timespec mtime{1700000000, 0};
  leave_lock_file(mtime);
  // The clock stands still at exactly 20 s after the file's time, so the file cannot turn stale
  // during the 200 ms of trying.
  auto clock = [] { return timespec{1700000020, 0}; };
  auto got = lumox::signin::detail::acquire_device_lock(dir_, 200ms, clock);
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_FALSE(got->has_value());
  std::string contents;
  std::getline(std::ifstream(lock_), contents);
  EXPECT_EQ(contents, "99999");
}

TEST_F(DeviceLockTest, FileTwentyPointZeroZeroOneSecondsOldIsTakenOverAtOnce) {
  leave_lock_file({1700000000, 0});
  // 1,000,000 ns past the 20 s, which makes the file 1 ms too old.
  auto clock = [] { return timespec{1700000020, 1000000}; };
  // With no wait at all, only an immediate takeover can give the lock.
  auto got = lumox::signin::detail::acquire_device_lock(dir_, 0ms, clock);
  ASSERT_TRUE(got.ok()) << got.error();
  ASSERT_TRUE(got->has_value());
  std::string contents;
  std::getline(std::ifstream(lock_), contents);
  EXPECT_EQ(contents, std::to_string(getpid()));
}

TEST_F(DeviceLockTest, RealFileOlderThanTwentySecondsIsTakenOver) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // 21 s leaves a second of margin over the limit, and this time the ordinary function reads the
  // real clock.
  leave_lock_file({now.tv_sec - 21, now.tv_nsec});
  auto got = acquire_device_lock(dir_, 0ms);
  ASSERT_TRUE(got.ok() && got->has_value());
}

TEST_F(DeviceLockTest, FileDatedUpToTwentySecondsAheadIsKeptFurtherIsTakenOver) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Ten seconds ahead is within the limit, and the 300 ms wait only brings the file's time closer
  // to now, so no takeover can happen.
  leave_lock_file({now.tv_sec + 10, 0});
  auto start = std::chrono::steady_clock::now();
  auto got = acquire_device_lock(dir_, 300ms);
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_FALSE(got->has_value());
  EXPECT_GE(took, 300ms - lx_test::kClockSlack);
  EXPECT_TRUE(fs::exists(lock_));

  // Far in the future it would keep every shell busy for good.
  leave_lock_file({now.tv_sec + 3600, 0});
  auto far = acquire_device_lock(dir_, 0ms);
  ASSERT_TRUE(far.ok()) << far.error();
  ASSERT_TRUE(far->has_value());
  std::string contents;
  std::getline(std::ifstream(lock_), contents);
  EXPECT_EQ(contents, std::to_string(getpid()));
}

// A holder that outlived the stale age and was taken over must not, on release, free the lock
// of the shell that took it over: a third would get in while the second still holds it.
TEST_F(DeviceLockTest, ReleaseAfterATakeOverLeavesTheNewHoldersLock) {
  lumox::signin::detail::LockTiming no_renewal;
  // An hour between renewals keeps the first guard from refreshing the file, so the old time set
  // below stays in place.
  no_renewal.renew_every = std::chrono::hours(1);
  auto first = lumox::signin::detail::acquire_device_lock(dir_, 0ms, no_renewal);
  ASSERT_TRUE(first.ok() && first->has_value());
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // 30 s back is past the 20 s limit, so the next attempt sees a stale lock.
  timespec old[2] = {{now.tv_sec - 30, 0}, {now.tv_sec - 30, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, lock_.c_str(), old, 0), 0);

  auto second = acquire_device_lock(dir_, 0ms);
  ASSERT_TRUE(second.ok() && second->has_value()) << "the stale lock was not taken over";
  struct stat taken {};
  // The inode identifies the second holder's file. The contents could not, because both guards
  // belong to this process and would show the same process id.
  ASSERT_EQ(stat(lock_.c_str(), &taken), 0);

  (*first)->release();
  struct stat after {};
  ASSERT_EQ(stat(lock_.c_str(), &after), 0) << "the old holder's release removed the new holder's lock";
  EXPECT_EQ(after.st_ino, taken.st_ino);
  // The second guard's file is fresh, so a third attempt must run out of time and come back empty.
  auto third = acquire_device_lock(dir_, 100ms);
  ASSERT_TRUE(third.ok());
  EXPECT_FALSE(third->has_value()) << "a third shell got in while the second held the lock";

  (*second)->release();
  EXPECT_FALSE(fs::exists(lock_));
}

// A live holder keeps its lock fresh: another process waiting well past the stale age does not
// take it over, and gets it once it is released.
TEST_F(DeviceLockTest, HolderWorkingPastTheStaleAgeIsNotTakenOver) {
  lumox::signin::detail::LockTiming fast;
  // Stale after 1 s but renewed every 100 ms: a missed renewal would let the child take over well
  // within its 3 s of trying.
  fast.stale_after = 1s;
  fast.renew_every = 100ms;
  auto held = lumox::signin::detail::acquire_device_lock(dir_, 0ms, fast);
  ASSERT_TRUE(held.ok() && held->has_value());

  int result[2];
  ASSERT_EQ(pipe(result), 0);
  pid_t child = fork();
  if (child == 0) {
    close(result[0]);
    // Tries for three stale ages while the parent holds on.
    auto got = lumox::signin::detail::acquire_device_lock(dir_, 3s, fast);
    // One letter tells the parent the result: e for an error, y for a lock, n for none.
    char seen = !got.ok() ? 'e' : got->has_value() ? 'y' : 'n';
    if (write(result[1], &seen, 1) != 1) _exit(3);
    // _exit runs no destructors. The child has a copy of the parent's guard, and destroying that
    // copy could release the lock the parent still holds.
    _exit(0);
  }
  ASSERT_GT(child, 0);
  // With its own write end closed, the parent's read ends if the child dies without writing,
  // instead of blocking for good.
  close(result[1]);
  char seen = '?';
  // Blocks until the child has finished trying, so the parent holds the lock for that whole time.
  ASSERT_EQ(read(result[0], &seen, 1), 1);
  close(result[0]);
  int st = 0;
  waitpid(child, &st, 0);
  EXPECT_EQ(seen, 'n') << "the live holder's lock was taken over";
  EXPECT_TRUE(fs::exists(lock_));
  (*held)->release();
  EXPECT_FALSE(fs::exists(lock_));
}

// With umask 000 a plain mkdir -p would leave world-writable parents, in which anyone could
// swap the shared directory for their own.
TEST_F(DeviceLockTest, MissingDirectoriesAreOwnerOnlyWhateverTheUmask) {
  // 0277 is the hard one: mkdir with 0700 under it gives 0500, and an ordinary user could not
  // create the next level inside. The expected 0700 therefore needs the mode set apart from the
  // umask.
  for (mode_t mask : {0000, 0022, 0277}) {
    SCOPED_TRACE(mask);
    fs::remove_all(root_ / "a");
    const mode_t saved = umask(mask);
    auto got = acquire_device_lock(dir_, 1s);
    // Put back before any assertion, as the umask belongs to the whole process and a failure would
    // carry it into later tests.
    umask(saved);
    ASSERT_TRUE(got.ok()) << got.error();
    ASSERT_TRUE(got->has_value());
    for (const fs::path& made : {root_ / "a", fs::path(dir_)}) {
      struct stat st {};
      ASSERT_EQ(stat(made.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
    }
  }
}

// The directory checked when the lock was taken is the one the lock is released in, whatever
// stands at its path by then; a lock file in the directory put there is left alone.
TEST_F(DeviceLockTest, ReleaseAfterTheDirectoryWasSwappedTouchesOnlyTheCheckedOne) {
  for (bool as_symlink : {true, false}) {
    SCOPED_TRACE(as_symlink ? "swapped for a symlink" : "swapped for another directory");
    fs::remove_all(root_ / "a");
    fs::remove_all(root_ / "other");
    auto got = acquire_device_lock(dir_, 1s);
    ASSERT_TRUE(got.ok() && got->has_value());

    const fs::path checked = root_ / "a" / "checked";
    fs::rename(dir_, checked);
    // For the symlink the replacement lives elsewhere and dir_ points to it; otherwise it is a new
    // directory at dir_ itself.
    const fs::path other = as_symlink ? root_ / "other" : fs::path(dir_);
    fs::create_directories(other);
    // Private and owned by this user, so checking the path again at release would find nothing
    // wrong with the replacement.
    ASSERT_EQ(chmod(other.c_str(), 0700), 0);
    if (as_symlink) fs::create_directory_symlink(other, dir_);
    std::ofstream(other / "device.lock") << "someone else's\n";

    (*got)->release();
    EXPECT_FALSE(fs::exists(checked / "device.lock")) << "the lock was left in the checked directory";
    EXPECT_TRUE(fs::exists(other / "device.lock")) << "a lock file in the swapped-in directory was removed";
    // One entry means that the release also left no file of its own in the replacement.
    EXPECT_EQ(std::distance(fs::directory_iterator(other), fs::directory_iterator()), 1);
  }
}

// A child that holds the lock until the parent closes the pipe.
pid_t hold_lock_in_child(const std::string& dir, int* release_fd) {
  int ready[2], release[2];
  if (pipe(ready) != 0 || pipe(release) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    // The child must drop its own copy of the write end, or the read loop below would never see
    // the end of the pipe.
    close(release[1]);
    auto got = acquire_device_lock(dir, 3s);
    char ok = (got.ok() && got->has_value()) ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) _exit(3);
    char c;
    while (read(release[0], &c, 1) > 0) {}
    if (ok == 'y') (*got)->release();  // _exit skips destructors
    _exit(ok == 'y' ? 0 : 2);
  }
  close(ready[1]);
  close(release[0]);
  char ok = 'n';
  if (read(ready[0], &ok, 1) != 1 || ok != 'y') {
    close(ready[0]);
    return -1;
  }
  close(ready[0]);
  *release_fd = release[1];
  return pid;
}

TEST_F(DeviceLockTest, FreshLockOfAnotherProcessGivesNoLockAfterTheWait) {
  int release_fd = -1;
  pid_t child = hold_lock_in_child(dir_, &release_fd);
  ASSERT_GT(child, 0);
  auto start = std::chrono::steady_clock::now();
  auto got = acquire_device_lock(dir_, 3s);
  auto took = std::chrono::steady_clock::now() - start;
  // Closed before the assertions, so the child is let go and collected whatever the result was.
  close(release_fd);
  int st = 0;
  waitpid(child, &st, 0);
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_FALSE(got->has_value());
  EXPECT_GE(took, 3s - lx_test::kClockSlack);
  // The upper bound catches an attempt that keeps trying after its 3 s are over.
  EXPECT_LT(took, 3s + 500ms);
}

// Each round reads the counter, pauses and writes it back plus one. Two processes inside at once
// would read the same value and lose an increment, so only full exclusion gives 6 × 40 = 240.
TEST_F(DeviceLockTest, ProcessesIncrementingACounterLoseNoUpdate) {
  constexpr int kProcesses = 6;
  constexpr int kRounds = 40;
  fs::create_directories(dir_);
  const std::string counter = (root_ / "counter").string();
  std::ofstream(counter) << 0;

  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    if (pid == 0) {
      for (int r = 0; r < kRounds; ++r) {
        auto got = acquire_device_lock(dir_, 30s);
        // The exit code carries the failure to the parent, because a failed expectation in a
        // forked child would not be counted there.
        if (!got.ok() || !got->has_value()) _exit(1);
        long value = 0;
        std::ifstream(counter) >> value;
        std::this_thread::sleep_for(200us);  // widen the window a lost update would need
        std::ofstream(counter, std::ios::trunc) << value + 1;
        (*got)->release();
      }
      _exit(0);
    }
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  }
  long value = -1;
  std::ifstream(counter) >> value;
  EXPECT_EQ(value, kProcesses * kRounds);
  EXPECT_FALSE(fs::exists(lock_));
}

// Eight processes find the same 60 s old file at the same moment. If two of them both took it
// over, they would work on the counter together and the total could fall below 8.
TEST_F(DeviceLockTest, StaleLockIsTakenOverByOneProcessAtATime) {
  constexpr int kProcesses = 8;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  leave_lock_file({now.tv_sec - 60, 0});
  const std::string counter = (root_ / "counter").string();
  std::ofstream(counter) << 0;
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);

  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    if (pid == 0) {
      // Each child closes its copy of the write end; while any copy is open, no child gets past
      // the gate.
      close(gate[1]);
      char c;
      while (read(gate[0], &c, 1) > 0) {}  // all start together once the parent closes the gate
      auto got = acquire_device_lock(dir_, 10s);
      if (!got.ok() || !got->has_value()) _exit(1);
      long value = 0;
      std::ifstream(counter) >> value;
      // Holding the lock for 20 ms makes an overlap show in the counter. Eight turns add up to
      // about 160 ms, far below the 10 s each child may wait.
      std::this_thread::sleep_for(20ms);
      std::ofstream(counter, std::ios::trunc) << value + 1;
      (*got)->release();
      _exit(0);
    }
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);
  for (pid_t pid : children) {
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  }
  long value = -1;
  std::ifstream(counter) >> value;
  EXPECT_EQ(value, kProcesses);
}

}  // namespace
