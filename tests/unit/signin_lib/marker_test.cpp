#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "shared-signin/net/signout_marker.h"

namespace {

using lumox::signin::read_signed_out_at;

struct MarkerCase {
  const char* contents;  // nullptr: no file
  int64_t want;
};
const MarkerCase kMarkerCases[] = {
    {nullptr, 0},
    {"  1700000000000\n", 1700000000000},
    {"+5", 5},
    {"-5", -5},
    {"\t42\r\n", 42},
    {"\xe2\x80\x83" "7\xc2\xa0", 7},
    {"12a", 0},
    {"", 0},
    {"+", 0},
    {"-", 0},
    {"+-5", 0},
    {"--5", 0},
    {"4 2", 0},
    {"0x10", 0},
    {"\xff" "1", 0},
    {"9223372036854775807", INT64_MAX},
    {"9223372036854775808", 0},
    {"-9223372036854775808", INT64_MIN},
    {"-9223372036854775809", 0},
    {"00000000000000000000000000001", 1},
};

TEST(SignedOutAtMarker, ReadsTheTable) {
  char tmpl[] = "/tmp/lx-marker-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::filesystem::path dir = tmpl;
  for (const auto& c : kMarkerCases) {
    std::filesystem::remove(dir / "signed-out-at");
    if (c.contents) std::ofstream(dir / "signed-out-at", std::ios::binary) << c.contents;
    EXPECT_EQ(read_signed_out_at(dir.string()), c.want) << "contents: " << (c.contents ? c.contents : "(no file)");
  }
  std::filesystem::remove_all(dir);
}

TEST(SignedOutAtMarker, MissingDirectoryReadsZero) {
  EXPECT_EQ(read_signed_out_at("/nonexistent/lx-marker-dir"), 0);
}

// Only a regular file is the marker: a link is not followed and a FIFO is not waited on (start-up
// and the watch read the marker), and a directory that others could fill says nothing.
TEST(SignedOutAtMarker, OnlyARegularFileInAnOwnDirectoryCounts) {
  char tmpl[] = "/tmp/lx-marker-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::filesystem::path dir = tmpl;
  const auto marker = dir / "signed-out-at";
  std::ofstream(dir / "elsewhere") << "1700000000000\n";
  std::filesystem::create_symlink(dir / "elsewhere", marker);
  EXPECT_EQ(read_signed_out_at(dir.string()), 0) << "symlink";
  std::filesystem::remove(marker);
  ASSERT_EQ(mkfifo(marker.c_str(), 0600), 0);
  EXPECT_EQ(read_signed_out_at(dir.string()), 0) << "fifo";
  std::filesystem::remove(marker);

  std::ofstream(marker) << "1700000000000\n";
  EXPECT_EQ(read_signed_out_at(dir.string()), 1700000000000);
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  EXPECT_EQ(read_signed_out_at(dir.string()), 0) << "a directory anyone may write to";
  std::filesystem::remove_all(dir);
}

// The marker is a few bytes: one of any size must not be read whole by every shell's watch.
// Beyond the bound it is no marker, even when it would parse.
TEST(SignedOutAtMarker, OnlyABoundedFileIsRead) {
  char tmpl[] = "/tmp/lx-marker-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::filesystem::path dir = tmpl;
  struct Case { size_t size; int64_t want; };
  const Case cases[] = {
      {lumox::signin::kSignedOutAtReadLimit, 5},
      {lumox::signin::kSignedOutAtReadLimit + 1, 0},
      {size_t{1} << 20, 0},
  };
  for (const auto& c : cases) {
    // White space then the digit: a valid value once trimmed.
    std::ofstream(dir / "signed-out-at", std::ios::binary | std::ios::trunc) << std::string(c.size - 1, ' ') << '5';
    EXPECT_EQ(read_signed_out_at(dir.string()), c.want) << "size " << c.size;
  }
  std::filesystem::remove_all(dir);
}

TEST(SignedOutAtMarker, WrittenTextReadsBack) {
  EXPECT_EQ(lumox::signin::signed_out_at_text(1700000000000), "1700000000000\n");
  EXPECT_EQ(lumox::signin::parse_signed_out_at(lumox::signin::signed_out_at_text(-3)), -3);
}

}  // namespace
