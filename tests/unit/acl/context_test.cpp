// Semantic versions and the embedded asset table.
#include "webapp/context.h"

#include <gtest/gtest.h>

namespace {

using lx::webapp::EmbeddedAssetTable;
using lx::webapp::SemVer;

// Every text must survive a round trip: it is parsed, compared with the expected fields, then
// printed back unchanged. pre and build hold no separator, so "1.2.3-alpha.1+build.5" gives
// "alpha.1" and "build.5", and to_string has to put the '-' and '+' back.
TEST(SemVer, Parses) {
  struct Case {
    const char* text;
    uint64_t major, minor, patch;
    const char* pre;
    const char* build;
  } cases[] = {
      {"1.0.0", 1, 0, 0, "", ""},
      {"0.0.0", 0, 0, 0, "", ""},
      {"10.20.30", 10, 20, 30, "", ""},
      {"1.2.3-alpha.1+build.5", 1, 2, 3, "alpha.1", "build.5"},
      {"1.0.0-0.3.7", 1, 0, 0, "0.3.7", ""},
      {"1.0.0-x-y.7.z.92", 1, 0, 0, "x-y.7.z.92", ""},
      {"1.0.0-alpha+001", 1, 0, 0, "alpha", "001"},
      {"1.0.0+20130313144700", 1, 0, 0, "", "20130313144700"},
      {"1.0.0-0a.00a", 1, 0, 0, "0a.00a", ""},  // alphanumeric identifiers may start with 0
      {"18446744073709551615.0.0", 18446744073709551615u, 0, 0, "", ""},
  };
  for (const auto& c : cases) {
    auto v = SemVer::parse(c.text);
    ASSERT_TRUE(v.ok()) << c.text << ": " << v.error();
    EXPECT_EQ(*v, (SemVer{c.major, c.minor, c.patch, c.pre, c.build})) << c.text;
    EXPECT_EQ(v->to_string(), c.text);
  }
  auto v = SemVer::parse("1.0.0");
  EXPECT_EQ(*v, (SemVer{1, 0, 0, "", ""}));
  EXPECT_TRUE(v->pre.empty());
  EXPECT_TRUE(v->build.empty());
}

TEST(SemVer, Refuses) {
  // 18446744073709551616 is one more than a uint64_t can hold and must be refused, not wrapped to
  // 0. "1.0.0-01" fails because a purely numeric identifier may not start with 0.
  for (const char* text : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.00.0", "1.0.00", "1.0.0-", "1.0.0+",
                           "1.0.0-01", "1.0.0-a..b", "1.0.0-a.", "1.0.0-a_b", "1.0.0+a+b", "v1.0.0", " 1.0.0",
                           "1.0.0 ", "1..0", "1.-1.0", "1.0.x", "18446744073709551616.0.0", "1.0.0-é"}) {
    auto v = SemVer::parse(text);
    EXPECT_FALSE(v.ok()) << "\"" << text << "\"";
    // EXPECT_FALSE does not stop the loop, so the error text is read only when there is one.
    if (!v.ok()) {
      EXPECT_NE(v.error().find("invalid semantic version"), std::string::npos);
    }
  }
}

// "hello, asset", compressed by the brotli tool.
const uint8_t kHello[] = {0x8f, 0x05, 0x80, 0x68, 0x65, 0x6c, 0x6c, 0x6f, 0x2c,
                          0x20, 0x61, 0x73, 0x73, 0x65, 0x74, 0x03};

TEST(EmbeddedAssetTable, ExactPathDecompressed) {
  // "/broken" uses the same 16 bytes with the last 3 cut off.
  EmbeddedAssetTable t({{"/a.txt", {kHello, sizeof kHello}}, {"/broken", {kHello, sizeof kHello - 3}}});
  auto got = t.get("/a.txt");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(std::string(got->begin(), got->end()), "hello, asset");
  // Near misses: a lookup adds no leading slash, strips no trailing one and ignores no difference
  // in case.
  for (const char* path : {"a.txt", "/a.txt/", "/A.txt", "/a.tx", "", "/"}) EXPECT_FALSE(t.get(path)) << path;
  EXPECT_FALSE(t.get("/broken")) << "a truncated stream yields nothing";
  EXPECT_TRUE(t.global_csp_hashes().empty());
  EXPECT_TRUE(t.page_csp_hashes().empty());
  // The broken entry still counts, since its damage shows only in get().
  EXPECT_EQ(t.entries().size(), 2u);
}

}  // namespace
