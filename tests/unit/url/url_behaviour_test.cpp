// Host comparison, href and origin as the rest of the shell relies on them.
#include <gtest/gtest.h>

#include "url/url.h"

namespace lx::url {
namespace {

// One input URL and the host it should serialise to.
struct HostCase {
  const char* input;
  const char* host;  // nullptr: parsing fails
};

const HostCase kHostCases[] = {
    {"https://APP.Lumox.Example/x", "app.lumox.example"},
    {"https://app.lumox.example./x", "app.lumox.example."},
    {"https://bücher.example/", "xn--bcher-kva.example"},
    {"https://BÜCHER.example/", "xn--bcher-kva.example"},
    {"https://xn--bcher-kva.example/", "xn--bcher-kva.example"},
    {"https://b%C3%BCcher.example/", "xn--bcher-kva.example"},
    {"https://faß.example/", "xn--fa-hia.example"},
    {"https://例え.テスト/", "xn--r8jz45g.xn--zckzah"},
    {"https://ä.ä.ä.ä.ä.ä.ä.ä.ä.ä.ä.ä/", "xn--4ca.xn--4ca.xn--4ca.xn--4ca.xn--4ca.xn--4ca.xn--4ca.xn--4ca.xn--4ca.xn--4ca.xn--4ca.xn--4ca"},
    {"https://\u10a0.example/", "xn--rkj.example"},  // mapped to U+2D00 by the newer Unicode tables
    {"https://xn--d5a.ä/", nullptr},                  // Punycode for U+04C0, which is mapped, not valid
    {"https://0x7f.1/", "127.0.0.1"},
    {"https://0300.0250.0.1/", "192.168.0.1"},
    {"https://3232235521/", "192.168.0.1"},
    {"https://4294967296/", nullptr},
    {"https://1.2.3.256/", nullptr},
    {"https://[0:0:0:0:0:FFFF:192.168.0.1]/", "[::ffff:c0a8:1]"},
    {"https://[2001:db8::1:0:0:1]/", "[2001:db8::1:0:0:1]"},
    {"https://[::1/", nullptr},
    {"https://exa mple/", nullptr},
    {"https://exa%25mple/", nullptr},
    {"https://a\xe2\x80\x8d""b.example/", nullptr},
    {"git://EXAMPLE.com/", "EXAMPLE.com"},
    {"https:///", nullptr},
};

TEST(UrlHost, SerialisedHostAfterParsing) {
  for (const auto& c : kHostCases) {
    auto url = parse(c.input);
    if (!c.host) {
      // The message reads href() only when parsing succeeded, since a failed result holds no URL.
      EXPECT_FALSE(url.ok()) << c.input << " parsed as " << (url ? url->href() : "");
      if (!url) {
        EXPECT_FALSE(url.error().empty()) << c.input;
      }
      // The checks after this need a parsed URL, so an expected failure ends its round here.
      continue;
    }
    ASSERT_TRUE(url.ok()) << c.input << ": " << url.error();
    EXPECT_EQ(url->hostname(), c.host) << c.input;
  }
}

TEST(UrlHost, TrailingDotIsAnotherHost) {
  auto a = parse("https://app.lumox.example/");
  auto b = parse("https://app.lumox.example./");
  // Fatal, because both results are dereferenced below.
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->hostname(), b->hostname());
  EXPECT_NE(a->origin(), b->origin());
}

// A null base means the input is parsed on its own. The origin "null" is the literal text an
// opaque origin serialises to, not a missing value.
struct HrefCase {
  const char* input;
  const char* base;
  const char* href;
  const char* origin;
};

// Tabs and newlines vanish and outer spaces are trimmed, but an inner space becomes %20 and a
// backslash a slash. "../x?y" against /a/b/c drops c, then b, and gives /a/x?y. A blob URL takes
// its origin from the URL inside it. The /. in web+demo stays, as otherwise the path's // would
// read as the start of a host.
const HrefCase kHrefCases[] = {
    {"https://app.lumox.example", nullptr, "https://app.lumox.example/", "https://app.lumox.example"},
    {"https://app.lumox.example:443/app/task-league?standalone=1&sv=1.0.0.2", nullptr,
     "https://app.lumox.example/app/task-league?standalone=1&sv=1.0.0.2", "https://app.lumox.example"},
    {"HTTP://u:p@Host:8080/a/./b/../c?q#f", nullptr, "http://u:p@host:8080/a/c?q#f", "http://host:8080"},
    {"  \t\nhttps://ex\tample.org/ a\\b  ", nullptr, "https://example.org/%20a/b", "https://example.org"},
    {"../x?y", "https://h.example/a/b/c", "https://h.example/a/x?y", "https://h.example"},
    {"//other.example", "https://h.example/a", "https://other.example/", "https://other.example"},
    {"#frag", "mailto:someone@example.org", "mailto:someone@example.org#frag", "null"},
    {"file:///C|/demo", nullptr, "file:///C:/demo", "null"},
    {"about:blank", nullptr, "about:blank", "null"},
    {"blob:https://whatwg.org/d0360e2f", nullptr, "blob:https://whatwg.org/d0360e2f", "https://whatwg.org"},
    {"web+demo:/.//not-a-host/", nullptr, "web+demo:/.//not-a-host/", "null"},
};

TEST(UrlHref, SerialisationAndOrigin) {
  for (const auto& c : kHrefCases) {
    auto url = c.base ? parse(c.input, c.base) : parse(c.input);
    ASSERT_TRUE(url.ok()) << c.input << ": " << url.error();
    EXPECT_EQ(url->href(), c.href) << c.input;
    EXPECT_EQ(url->origin(), c.origin) << c.input;
    // Parsing the serialised form again has to give the same text, or an address could change its
    // meaning when it is stored and read back.
    auto again = parse(url->href());
    ASSERT_TRUE(again.ok()) << c.href;
    EXPECT_EQ(again->href(), url->href());
  }
}

TEST(UrlErrors, FailuresSayWhy) {
  EXPECT_EQ(parse("relative/only").error(), "relative URL without a base");
  EXPECT_EQ(parse("https://h.example:99999/").error(), "port out of range");
  EXPECT_EQ(parse("https://h.example:8o/").error(), "invalid port");
  // A bad base is reported with a prefix and the base's own error, so the reader can tell it from
  // a fault in the input.
  EXPECT_EQ(parse("x", "not a base").error(), "invalid base URL: relative URL without a base");
  // Bytes that are not UTF-8 are read as U+FFFD instead of failing or crashing.
  auto url = parse(std::string("https://h.example/\xff\xfe"));
  ASSERT_TRUE(url.ok());
  // Each of the two bad bytes becomes its own U+FFFD, whose UTF-8 form is percent-encoded as
  // %EF%BF%BD.
  EXPECT_EQ(url->pathname(), "/%EF%BF%BD%EF%BF%BD");
}

// The flag picks the rules. With true the text is a domain: it is lowercased, numbers become IPv4
// addresses and empty is refused. With false it is kept as written, and empty is allowed.
TEST(UrlHost, ParseHostAlone) {
  EXPECT_EQ(*parse_host("EXAMPLE.com", true), "example.com");
  EXPECT_EQ(*parse_host("EXAMPLE.com", false), "EXAMPLE.com");
  EXPECT_EQ(*parse_host("0x7F000001", true), "127.0.0.1");
  EXPECT_EQ(*parse_host("", false), "");
  EXPECT_FALSE(parse_host("", true).ok());
  EXPECT_FALSE(parse_host("a^b", true).ok());
  EXPECT_EQ(parse_host("\ufffd.com", true).error(), "invalid domain name: code point not allowed");
  EXPECT_EQ(parse_host("xn--a.\u00e4", true).error(), "invalid domain name: bad Punycode label");
}

}  // namespace
}  // namespace lx::url
