#include "main/installer_update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "encode_base64.h"

namespace fs = std::filesystem;
using lumox::testing::encode_base64;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Started processes are not waited for; their traces appear a moment later.
bool wait_for_file(const fs::path& p, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(p) && fs::file_size(p) > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(InstallerName, IsCleanedThenChecked) {
  struct Case {
    std::string filename;
    const char* want;  // the name, or the error text
    bool ok;
  };
  const Case cases[] = {
      {"C:\\Users\\me\\Downloads\\Setup (2).EXE", "Setup2.EXE", true},
      {"...hidden.deb...", "hidden.deb", true},
      {"/home/me/lumox-1.2.AppImage", "lumox-1.2.AppImage", true},
      {"weird/..\\..\\tool.msi", "tool.msi", true},
      {"نصب-lumox.deb", "-lumox.deb", true},
      {"downloads/", "bad installer name", false},
      {"...", "bad installer name", false},
      {"", "bad installer name", false},
      {"نصب", "bad installer name", false},
      {std::string(124, 'a') + ".deb", nullptr, true},
      {std::string(125, 'a') + ".deb", "bad installer name", false},
      {"notes.txt", "unsupported installer kind", false},
      {"setup.exe.txt", "unsupported installer kind", false},
      {"deb", "unsupported installer kind", false},
  };
  for (const auto& c : cases) {
    auto got = lumox::installer_file_name(c.filename);
    ASSERT_EQ(got.ok(), c.ok) << c.filename << (got.ok() ? "" : ": " + got.error());
    std::string want = c.want ? c.want : c.filename;
    EXPECT_EQ(got.ok() ? *got : got.error(), want) << c.filename;
  }
}

TEST(UpdatePercent, RoundsHalvesUpAndCapsAtHundred) {
  struct Case {
    uint64_t received, total;
    int32_t want;
  };
  const Case cases[] = {{0, 0, -1}, {5, 0, -1}, {0, 3, 0}, {1, 3, 33}, {2, 3, 67},  {3, 3, 100},
                        {4, 3, 100}, {1, 200, 1}, {1, 201, 0}, {UINT64_MAX, 1, 100}};
  for (const auto& c : cases)
    EXPECT_EQ(lumox::update_percent(c.received, c.total), c.want) << c.received << "/" << c.total;
}

TEST(UpdateProgress, PayloadIsCompactAndOrdered) {
  EXPECT_EQ(lumox::update_progress_payload(2, 3, 67), R"({"received":2,"total":3,"percent":67})");
  EXPECT_EQ(lumox::update_progress_payload(18446744073709551615ull, 0, -1),
            R"({"received":18446744073709551615,"total":0,"percent":-1})");
}

struct Progress {
  uint64_t received, total;
  int32_t percent;
  bool operator==(const Progress&) const = default;
};

class UpdateRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/lumox-update-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    tmp_ = tmpl;
    saved_path_ = getenv("PATH") ? getenv("PATH") : "";
    setenv("TMPDIR", tmp_.c_str(), 1);
    setenv("LX_TEST_RECORD_DIR", tmp_.c_str(), 1);
    // A stand-in xdg-open, first on PATH, that records its argv.
    fs::create_directories(tmp_ / "bin");
    std::ofstream(tmp_ / "bin" / "xdg-open")
        << "#!/bin/sh\n{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; printf -- '--end--\\n'; }"
           " >>\"$LX_TEST_RECORD_DIR/xdg-open.log\"\n";
    fs::permissions(tmp_ / "bin" / "xdg-open", fs::perms(0755));
    setenv("PATH", ((tmp_ / "bin").string() + ":" + saved_path_).c_str(), 1);
    dir_ = tmp_ / "lumox-update";
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    unsetenv("TMPDIR");
    unsetenv("LX_TEST_RECORD_DIR");
    std::error_code ec;
    fs::remove_all(tmp_, ec);
  }

  lx::Result<uint64_t> chunk(std::string_view raw) {
    return lumox::append_update_chunk(slot_, encode_base64(raw), [this](uint64_t r, uint64_t t, int32_t p) {
      events_.push_back({r, t, p});
    });
  }

  fs::path tmp_, dir_;
  std::string saved_path_;
  lumox::DownloadSlot slot_;
  std::vector<Progress> events_;
};

TEST_F(UpdateRoad, DirectoryFollowsTmpdir) {
  EXPECT_EQ(lumox::update_directory(), dir_.string());
  unsetenv("TMPDIR");
  EXPECT_EQ(lumox::update_directory(), "/tmp/lumox-update");
  // Empty is unset: never a directory relative to wherever the shell was started.
  setenv("TMPDIR", "", 1);
  EXPECT_EQ(lumox::update_directory(), "/tmp/lumox-update");
}

// Others must not be able to swap the installer: the directory and any missing parent are
// owner-only, also under umask 000.
TEST_F(UpdateRoad, MissingDirectoriesAreOwnerOnlyWhateverTheUmask) {
  setenv("TMPDIR", (tmp_ / "missing").c_str(), 1);
  const mode_t saved = umask(0);
  auto path = lumox::begin_update(slot_, "lumox.deb", 0);
  umask(saved);
  ASSERT_TRUE(path.ok()) << path.error();
  for (const fs::path& made : {tmp_ / "missing", tmp_ / "missing" / "lumox-update"}) {
    struct stat st {};
    ASSERT_EQ(stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
  }
}

TEST_F(UpdateRoad, ProgressWithoutTotalIsMinusOne) {
  auto path = lumox::begin_update(slot_, "lumox.deb", 0);
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(*path, (dir_ / "lumox.deb").string());
  EXPECT_EQ(*chunk("ab"), 2u);
  EXPECT_EQ(*chunk("c"), 3u);
  EXPECT_EQ(events_, (std::vector<Progress>{{2, 0, -1}, {3, 0, -1}}));
  EXPECT_EQ(read_file(dir_ / "lumox.deb"), "abc");
}

TEST_F(UpdateRoad, ProgressCountsAgainstTheTotal) {
  ASSERT_TRUE(lumox::begin_update(slot_, "a.deb", 3).ok());
  ASSERT_TRUE(chunk("a").ok());
  ASSERT_TRUE(chunk("b").ok());
  // White space only: nothing appended, the event still goes out.
  EXPECT_EQ(*lumox::append_update_chunk(slot_, " \n", [this](uint64_t r, uint64_t t, int32_t p) {
    events_.push_back({r, t, p});
  }),
            2u);
  EXPECT_EQ(events_, (std::vector<Progress>{{1, 3, 33}, {2, 3, 67}, {2, 3, 67}}));

  events_.clear();
  ASSERT_TRUE(lumox::begin_update(slot_, "b.deb", 200).ok());
  ASSERT_TRUE(chunk("x").ok());
  EXPECT_EQ(events_, (std::vector<Progress>{{1, 200, 1}}));
}

TEST_F(UpdateRoad, TooManyBytesReachHundredThenMismatch) {
  ASSERT_TRUE(lumox::begin_update(slot_, "a.deb", 3).ok());
  ASSERT_TRUE(chunk("abcd").ok());
  EXPECT_EQ(events_, (std::vector<Progress>{{4, 3, 100}}));
  auto installed = lumox::start_installer(slot_);
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(installed.error(), "size mismatch");
}

TEST_F(UpdateRoad, NothingWorksBeforeBegin) {
  auto c = chunk("ab");
  ASSERT_FALSE(c.ok());
  EXPECT_EQ(c.error(), "no download in progress");
  auto i = lumox::start_installer(slot_);
  ASSERT_FALSE(i.ok());
  EXPECT_EQ(i.error(), "no download in progress");
  // The chunk is read before the slot is looked at.
  auto bad = lumox::append_update_chunk(slot_, "-", nullptr);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "bad base64");
  EXPECT_TRUE(events_.empty());
}

TEST_F(UpdateRoad, RefusedNamesCreateNothing) {
  auto got = lumox::begin_update(slot_, "notes.txt", 0);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), "unsupported installer kind");
  EXPECT_FALSE(fs::exists(dir_));
}

TEST_F(UpdateRoad, BeginTruncatesAndReplacesTheDownload) {
  ASSERT_TRUE(lumox::begin_update(slot_, "a.deb", 0).ok());
  ASSERT_TRUE(chunk("old bytes").ok());
  ASSERT_TRUE(lumox::begin_update(slot_, "b.deb", 0).ok());
  ASSERT_TRUE(chunk("new").ok());
  EXPECT_EQ(read_file(dir_ / "a.deb"), "old bytes");
  EXPECT_EQ(read_file(dir_ / "b.deb"), "new");
  ASSERT_TRUE(lumox::begin_update(slot_, "a.deb", 0).ok());
  EXPECT_EQ(read_file(dir_ / "a.deb"), "");
  auto i = lumox::start_installer(slot_);
  ASSERT_FALSE(i.ok());
  EXPECT_EQ(i.error(), "incomplete download");
}

TEST_F(UpdateRoad, InstallWithoutChunksIsIncomplete) {
  ASSERT_TRUE(lumox::begin_update(slot_, "a.deb", 0).ok());
  auto i = lumox::start_installer(slot_);
  ASSERT_FALSE(i.ok());
  EXPECT_EQ(i.error(), "incomplete download");
}

TEST_F(UpdateRoad, FileChangedBehindTheSlotIsIncomplete) {
  ASSERT_TRUE(lumox::begin_update(slot_, "a.deb", 0).ok());
  ASSERT_TRUE(chunk("abc").ok());
  std::ofstream(dir_ / "a.deb", std::ios::app) << "d";
  auto i = lumox::start_installer(slot_);
  ASSERT_FALSE(i.ok());
  EXPECT_EQ(i.error(), "incomplete download");
}

TEST_F(UpdateRoad, PlantedSymlinksAreNotFollowed) {
  fs::create_directories(dir_);
  const fs::path victim = tmp_ / "victim";
  std::ofstream(victim) << "precious";
  fs::create_symlink(victim, dir_ / "evil.deb");

  auto begun = lumox::begin_update(slot_, "evil.deb", 0);
  ASSERT_FALSE(begun.ok());
  EXPECT_EQ(begun.error(), "Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(read_file(victim), "precious");

  // Planted between begin and a chunk: the append refuses too, and nothing is counted.
  ASSERT_TRUE(lumox::begin_update(slot_, "late.deb", 0).ok());
  fs::remove(dir_ / "late.deb");
  fs::create_symlink(victim, dir_ / "late.deb");
  auto c = chunk("xyz");
  ASSERT_FALSE(c.ok());
  EXPECT_EQ(c.error(), "Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(read_file(victim), "precious");
  auto i = lumox::start_installer(slot_);
  ASSERT_FALSE(i.ok());
  EXPECT_EQ(i.error(), "incomplete download");
}

TEST_F(UpdateRoad, ForeignOrPlantedDownloadDirectoryIsRefused) {
  // A symlink in the directory's place: refused, and nothing lands where it points.
  const fs::path elsewhere = tmp_ / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_symlink(elsewhere, dir_);
  auto begun = lumox::begin_update(slot_, "a.deb", 0);
  ASSERT_FALSE(begun.ok());
  EXPECT_EQ(begun.error(), "Too many levels of symbolic links (os error 40)");
  EXPECT_TRUE(fs::is_empty(elsewhere));

  // A directory that another user made first: refused.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a directory owned by another user";
  fs::remove(dir_);
  fs::create_directories(dir_);
  ASSERT_EQ(chown(dir_.c_str(), 65534, 65534), 0);
  begun = lumox::begin_update(slot_, "a.deb", 0);
  ASSERT_FALSE(begun.ok());
  EXPECT_EQ(begun.error(), "Permission denied (os error 13)");
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(UpdateRoad, MissingFileIsNotCreatedByAChunk) {
  ASSERT_TRUE(lumox::begin_update(slot_, "gone.deb", 0).ok());
  fs::remove(dir_ / "gone.deb");
  auto c = chunk("x");
  ASSERT_FALSE(c.ok());
  EXPECT_EQ(c.error(), "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(dir_ / "gone.deb"));
  EXPECT_TRUE(events_.empty());
}

TEST_F(UpdateRoad, PoisonedSlotRefusesEveryStep) {
  slot_.poison_for_test();
  for (auto got : {lumox::begin_update(slot_, "a.deb", 0).take_error().text, chunk("ab").take_error().text,
                   lumox::start_installer(slot_).take_error().text})
    EXPECT_EQ(got, "state poisoned");
  // The file begin made before it reached the slot stays.
  EXPECT_TRUE(fs::exists(dir_ / "a.deb"));
}

TEST_F(UpdateRoad, ThrowingHolderPoisonsTheSlot) {
  auto thrown = slot_.with([](std::optional<lumox::Download>&) -> int { throw 1; });
  ASSERT_FALSE(thrown.ok());
  EXPECT_EQ(thrown.error(), "state poisoned");
  auto next = lumox::begin_update(slot_, "a.deb", 0);
  ASSERT_FALSE(next.ok());
  EXPECT_EQ(next.error(), "state poisoned");
}

TEST_F(UpdateRoad, ExeWithoutExecutePermissionFailsToStart) {
  ASSERT_TRUE(lumox::begin_update(slot_, "Setup.exe", 2).ok());
  ASSERT_TRUE(chunk("MZ").ok());
  auto i = lumox::start_installer(slot_);
  ASSERT_FALSE(i.ok());
  EXPECT_EQ(i.error(), "Failed to start installer: Permission denied (os error 13)");
}

TEST_F(UpdateRoad, AppImageIsMadeExecutableAndRun) {
  const std::string script = "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$LX_TEST_RECORD_DIR/appimage.log\"\n";
  ASSERT_TRUE(lumox::begin_update(slot_, "Lumox.AppImage", script.size()).ok());
  ASSERT_TRUE(chunk(script).ok());
  auto i = lumox::start_installer(slot_);
  ASSERT_TRUE(i.ok()) << i.error();
  EXPECT_EQ(*i, (dir_ / "Lumox.AppImage").string());
  struct stat st {};
  ASSERT_EQ(stat(i->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  ASSERT_TRUE(wait_for_file(tmp_ / "appimage.log"));
  EXPECT_EQ(read_file(tmp_ / "appimage.log"), "0|");
}

TEST_F(UpdateRoad, DebGoesToXdgOpen) {
  ASSERT_TRUE(lumox::begin_update(slot_, "lumox_1.0_amd64.deb", 0).ok());
  ASSERT_TRUE(chunk("!<arch>\n").ok());
  auto i = lumox::start_installer(slot_);
  ASSERT_TRUE(i.ok()) << i.error();
  ASSERT_TRUE(wait_for_file(tmp_ / "xdg-open.log"));
  EXPECT_EQ(read_file(tmp_ / "xdg-open.log"), *i + "\n--end--\n");
  // The slot keeps the download: a second install starts it again.
  EXPECT_TRUE(lumox::start_installer(slot_).ok());
  EXPECT_TRUE(eventually([&] { return read_file(tmp_ / "xdg-open.log") == *i + "\n--end--\n" + *i + "\n--end--\n"; }));
}

}  // namespace
