// The names an accepted download may take, and the exclusive creation of its file.
#include "main/download_files.h"

#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(DownloadName, IsCleanedOfSeparatorsControlsAndLeadingDots) {
  struct Case {
    std::string suggested, want;
  };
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
  };
  for (const auto& c : cases) EXPECT_EQ(lumox::clean_download_name(c.suggested), c.want) << c.suggested;
}

class FreshDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/lx-fresh-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  static std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

TEST_F(FreshDownload, TakesTheFirstFreeNameAndLeavesEveryOtherAlone) {
  std::ofstream(dir_ / "report.pdf") << "mine";
  fs::create_directory(dir_ / "report (1).pdf");
  fs::create_symlink("/nonexistent/target", dir_ / "report (2).pdf");
  auto path = lumox::create_fresh_download(dir_.string(), "report.pdf");
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(*path, (dir_ / "report (3).pdf").string());
  EXPECT_EQ(read(dir_ / "report.pdf"), "mine");
  EXPECT_TRUE(fs::is_directory(dir_ / "report (1).pdf"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "report (2).pdf"));
  EXPECT_FALSE(fs::exists("/nonexistent/target"));
  struct stat st {};
  ASSERT_EQ(stat(path->c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode & 0111, 0u) << "a download is never executable";

  // No extension: the number goes at the end; a missing directory is made.
  auto bare = lumox::create_fresh_download((dir_ / "new" / "dir").string(), "README");
  ASSERT_TRUE(bare.ok()) << bare.error();
  auto again = lumox::create_fresh_download((dir_ / "new" / "dir").string(), "README");
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(*again, (dir_ / "new" / "dir" / "README (1)").string());
}

TEST_F(FreshDownload, FailsWithTheSystemsTextWhenTheDirectoryCannotBeUsed) {
  std::ofstream(dir_ / "file") << "x";
  auto path = lumox::create_fresh_download((dir_ / "file").string(), "a.txt");
  ASSERT_FALSE(path.ok());
  EXPECT_NE(path.error().find("(os error "), std::string::npos) << path.error();
}

}  // namespace
