#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "net/signout_marker.h"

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

TEST(SignedOutAtMarker, WrittenTextReadsBack) {
  EXPECT_EQ(lumox::signin::signed_out_at_text(1700000000000), "1700000000000\n");
  EXPECT_EQ(lumox::signin::parse_signed_out_at(lumox::signin::signed_out_at_text(-3)), -3);
}

}  // namespace
