#include "sys/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  std::string input;
  const char* want;  // nullptr: "bad base64"
};

TEST(Base64, DecodesLenientlyAndRefusesForeignCharacters) {
  const Case cases[] = {
      {"aGk", "hi"},
      {"aG k=\n", "hi"},
      {"aGk=", "hi"},
      {"aGk=then junk ~-_\x01", "hi"},
      {"a", ""},
      {"", ""},
      {" \t\r\n", ""},
      {"=aGk", ""},
      {"aGVsbG8gd29ybGQ=", "hello world"},
      {"aGVs\r\nbG8g\nd29y bGQ", "hello world"},
      {"+/+/", "\xfb\xff\xbf"},
      {"-", nullptr},
      {"_", nullptr},
      {"aGk\xd8\xa7", nullptr},
      {"aG\vk", nullptr},
      {"aG\fk", nullptr},
      {std::string("aG\0k", 4), nullptr},
  };
  for (const auto& c : cases) {
    auto got = lx::sys::decode_base64(c.input);
    if (c.want) {
      ASSERT_TRUE(got.ok()) << '"' << c.input << "\": " << got.error();
      EXPECT_EQ(*got, c.want) << '"' << c.input << '"';
    } else {
      ASSERT_FALSE(got.ok()) << '"' << c.input << '"';
      EXPECT_EQ(got.error(), "bad base64") << '"' << c.input << '"';
    }
  }
}

// Every byte value, through every alignment of white space, comes back as it went in.
TEST(Base64, RoundTripsAllBytesAcrossWhiteSpace) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string raw;
  for (int i = 0; i < 3 * 256; ++i) raw += static_cast<char>((i * 7 + i / 256) & 0xFF);
  std::string encoded;
  for (size_t i = 0; i < raw.size(); i += 3) {
    uint32_t v = uint8_t(raw[i]) << 16 | uint8_t(raw[i + 1]) << 8 | uint8_t(raw[i + 2]);
    for (int s = 18; s >= 0; s -= 6) encoded += kAlphabet[(v >> s) & 63];
  }
  for (size_t every : {1, 3, 5, 76}) {
    std::string spaced;
    for (size_t i = 0; i < encoded.size(); ++i) {
      spaced += encoded[i];
      if (i % every == every - 1) spaced += (i % 2 ? "\r\n" : " ");
    }
    auto got = lx::sys::decode_base64(spaced);
    ASSERT_TRUE(got.ok()) << every;
    EXPECT_EQ(*got, raw) << "white space every " << every;
  }
}

}  // namespace
