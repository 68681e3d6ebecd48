// The names an accepted download may take, the folder WebKit writes it in, and its move to a
// free name.
#include "main/download_files.h"

#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Only the part after the last separator is kept, with '/' and '\' both counting. Control
// characters are then absent and leading dots are gone, while trailing dots stay: "../../.bashrc"
// gives "bashrc". When nothing is left the name is "download".
TEST(DownloadName, IsCleanedOfSeparatorsControlsAndLeadingDots) {
  struct Case {
    std::string suggested, want;
  };
  // The limit is 200 bytes and the extension survives it: 196 letters plus ".pdf". In the next
  // case the first two-byte character would end at byte 201, so it goes as a whole and 199 letters
  // remain. Some literals are split in two because a hex escape takes in every hex digit after it:
  // "\x8E" directly followed by "bashrc" would swallow the "ba".
  const Case cases[] = {
      {"report.pdf", "report.pdf"},
      {"../../.bashrc", "bashrc"},
      {"..\\..\\Startup\\run.bat", "run.bat"},
      {"/etc/passwd", "passwd"},
      {"...hidden.deb...", "hidden.deb..."},
      {"in\nvoice\t.pdf\x7f", "invoice.pdf"},
      {"ok/", "download"},
      {"..", "download"},
      {"", "download"},
      {"r\xC3\xA9sum\xC3\xA9 (final).pdf", "r\xC3\xA9sum\xC3\xA9 (final).pdf"},
      {std::string(300, 'a') + ".pdf", std::string(196, 'a') + ".pdf"},
      // A cut never splits a character.
      {std::string(199, 'a') + "\xC3\xA9\xC3\xA9", std::string(199, 'a')},
      // Characters drawn like separators and full stops count as them.
      {"\xEF\xBC\x8E\xEF\xBC\x8E\xEF\xBC\x8F\xEF\xBC\x8E" "bashrc", "bashrc"},
      {"..\xE2\x81\x84..\xE2\x81\x84.profile", "profile"},
      {"Startup\xEF\xBC\xBCrun.bat", "run.bat"},
      {"a\xE2\x88\x95" "b\xE2\xA7\xB8" "c.txt", "c.txt"},
      {"\xE2\x80\xA5\xEF\xB9\x92" "config", "config"},
      {"invoice.pdf\xEF\xBC\x8E" "desktop", "invoice.pdf.desktop"},
  };
  for (const auto& c : cases) EXPECT_EQ(lumox::clean_download_name(c.suggested), c.want) << c.suggested;
}

// Gives each test a new, empty download folder and removes it with all its content afterwards.
class PreparedDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/lx-fresh-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  // A file that cannot be opened also reads as empty text, so compare the result with text that is
  // not empty.
  static std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Lists the top level only, folders and dot files included, so a staging folder left behind
  // would show up.
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.insert(e.path().filename().string());
    return out;
  }
  // What WebKit does with a prepared path: its temporary file, renamed to the name at the end.
  static void write_as_webkit(const std::string& path, const std::string& text, mode_t mode) {
    // The unnamed stream is closed at the end of this statement, so the text is on file before the
    // rename.
    std::ofstream(path + ".wkdownload") << text;
    fs::rename(path + ".wkdownload", path);
    // chmod sets exactly this mode, whereas a mode given at creation would be cut by the umask.
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }
  fs::path dir_;
};

TEST_F(PreparedDownload, IsWrittenInAFolderOfItsOwnAndMovedToTheFirstFreeName) {
  // A file, a folder and a dangling link take the first three names, leaving "report (3).pdf". The
  // link matters because a check that follows links would call its name free, and a write could
  // then create the link's target.
  std::ofstream(dir_ / "report.pdf") << "mine";
  fs::create_directory(dir_ / "report (1).pdf");
  fs::create_symlink("/nonexistent/target", dir_ / "report (2).pdf");
  auto written = lumox::prepare_download(dir_.string(), "report.pdf");
  ASSERT_TRUE(written.ok()) << written.error();
  // The path returned lies one level below the download folder and already ends in the wanted
  // name.
  fs::path staging = fs::path(*written).parent_path();
  EXPECT_EQ(staging.parent_path(), dir_);
  EXPECT_EQ(fs::path(*written).filename(), "report.pdf");
  struct stat st {};
  // lstat does not follow links, so a link to a folder would fail the next check. The mask 07777
  // drops the file type and keeps the permission bits.
  ASSERT_EQ(lstat(staging.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_TRUE(fs::is_empty(staging));

  // Written as executable on purpose, so the mode check below has bits to see removed.
  write_as_webkit(*written, "from the platform", 0755);
  // An extra file in the staging folder must not keep that folder from being removed; the list of
  // names below proves it is gone.
  std::ofstream(*written + ".wkdownload~") << "backup";
  auto final_path = lumox::finish_download(*written);
  ASSERT_TRUE(final_path.ok()) << final_path.error();
  EXPECT_EQ(*final_path, (dir_ / "report (3).pdf").string());
  EXPECT_EQ(read(*final_path), "from the platform");
  ASSERT_EQ(lstat(final_path->c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // The umask can only be read by setting it, so it is set to 0 and put back at once. With a umask
  // of 022 the expected mode is 0666 & ~022 = 0644.
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask) << "a download is never executable";
  EXPECT_EQ(read(dir_ / "report.pdf"), "mine");
  EXPECT_TRUE(fs::is_directory(dir_ / "report (1).pdf"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "report (2).pdf"));
  EXPECT_FALSE(fs::exists("/nonexistent/target"));
  EXPECT_EQ(names(), (std::set<std::string>{"report.pdf", "report (1).pdf", "report (2).pdf", "report (3).pdf"}));

  // No extension: the number goes at the end; a missing directory is made.
  fs::path fresh = dir_ / "new" / "dir";
  auto bare = lumox::prepare_download(fresh.string(), "README");
  ASSERT_TRUE(bare.ok()) << bare.error();
  // Both are prepared before either is finished, so "README" is free for both. The final name is
  // settled on finishing: the first takes "README" and the second moves on to "README (1)".
  auto again = lumox::prepare_download(fresh.string(), "README");
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_NE(fs::path(*bare).parent_path(), fs::path(*again).parent_path()) << "each download has its own folder";
  write_as_webkit(*bare, "one", 0644);
  write_as_webkit(*again, "two", 0644);
  EXPECT_EQ(lumox::finish_download(*bare).value(), (fresh / "README").string());
  EXPECT_EQ(lumox::finish_download(*again).value(), (fresh / "README (1)").string());
  EXPECT_EQ(read(fresh / "README (1)"), "two");
}

TEST_F(PreparedDownload, ADiscardedOneLeavesNothingAndTouchesNoOtherFile) {
  // These carry the names of the temporary files WebKit would use for a report.pdf written
  // straight into the download folder. Discarding must remove only the ones in the staging folder.
  std::ofstream(dir_ / "report.pdf.wkdownload") << "the user's";
  std::ofstream(dir_ / "report.pdf.wkdownload~") << "the user's backup";
  auto written = lumox::prepare_download(dir_.string(), "report.pdf");
  ASSERT_TRUE(written.ok()) << written.error();
  std::ofstream(*written + ".wkdownload") << "part";
  std::ofstream(*written + ".wkdownload~") << "backup";
  // Removing the staging folder must delete this link and leave the user's file it points to.
  fs::create_symlink(dir_ / "report.pdf.wkdownload", *written + ".link");
  lumox::discard_download(*written);
  EXPECT_EQ(names(), (std::set<std::string>{"report.pdf.wkdownload", "report.pdf.wkdownload~"}));
  EXPECT_EQ(read(dir_ / "report.pdf.wkdownload"), "the user's");
  EXPECT_EQ(read(dir_ / "report.pdf.wkdownload~"), "the user's backup");
  // Only a folder of the shell's own is ever removed.
  fs::create_directory(dir_ / "photos");
  std::ofstream(dir_ / "photos" / "a.jpg") << "x";
  // The path has the right shape, a file in a subfolder, but the folder is not one that
  // prepare_download made.
  lumox::discard_download((dir_ / "photos" / "a.jpg").string());
  EXPECT_TRUE(fs::exists(dir_ / "photos" / "a.jpg"));
}

TEST_F(PreparedDownload, SaysPlainlyWhyItCannotBeSaved) {
  std::ofstream(dir_ / "file") << "x";
  auto in_file = lumox::prepare_download((dir_ / "file").string(), "a.txt");
  ASSERT_FALSE(in_file.ok());
  EXPECT_EQ(in_file.error(), "the download folder " + (dir_ / "file").string() + " is a file, not a folder");

  fs::create_directory(dir_ / "full");
  std::ofstream(dir_ / "full" / "a.txt") << "x";
  // With "a.txt" itself this makes 10000 taken names. Each unnamed stream creates an empty file.
  // The refusal comes from prepare_download, so a full folder is noticed before any data is
  // written.
  for (int copy = 1; copy <= 9999; ++copy) std::ofstream(dir_ / "full" / ("a (" + std::to_string(copy) + ").txt"));
  auto full = lumox::prepare_download((dir_ / "full").string(), "a.txt");
  ASSERT_FALSE(full.ok());
  EXPECT_EQ(full.error(), "no free name in " + (dir_ / "full").string() + ": a.txt and a (1).txt to a (9999).txt all exist");
}

}  // namespace
