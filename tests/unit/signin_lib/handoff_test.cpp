/*
 * Checks, mostly from tables, the text functions that cut an address down to a local path,
 * percent-encode a value, build the session address and recognise a Persian language tag. The path
 * from normalize_next_path goes raw into handoff_url, which encodes both it and the ticket, so a
 * caller that encoded first would encode twice. The tests share only constant tables and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <lumox/settings.h>

#include "shared-signin/url/handoff.h"
#include "shared-signin/url/locale.h"

namespace {

using namespace lumox::signin;

struct PathCase { const char* in; const char* want; };
// Scheme and host go, whatever they are, while query and fragment stay. A leading run of slashes
// shrinks to one, so "//a/p" cannot come out as a host plus a path, but the inner pair in "/a//b"
// survives. Input with no path, query or fragment, such as "abc", gives "/".
const PathCase kNextPathCases[] = {
    {"https://app.lumox.example/app/x?y=1#z", "/app/x?y=1#z"},
    {"https://any.host:8443/app/x?y=1#z", "/app/x?y=1#z"},
    {"?a=1", "/?a=1"},
    {"#top", "/#top"},
    {"abc", "/"},
    {"", "/"},
    {"https://app.lumox.example", "/"},
    {"https://app.lumox.example#frag", "/#frag"},
    {"https://app.lumox.example?q", "/?q"},
    {"//a/p", "/a/p"},
    {"///", "/"},
    {"/", "/"},
    {"a://b://c/d", "/c/d"},
    {"  /x ", "/x"},
    {"\xe3\x80\x80/x\xc2\xa0", "/x"},
    {"/app/task-league?standalone=1&sv=1.0.0.2", "/app/task-league?standalone=1&sv=1.0.0.2"},
    {"https://h/a//b", "/a//b"},
};

TEST(NormalizeNextPath, Table) {
  for (const auto& c : kNextPathCases) EXPECT_EQ(normalize_next_path(c.in), c.want) << "input: " << c.in;
}

struct EncodeCase { const char* in; const char* want; };
const EncodeCase kEncodeCases[] = {
    {"", ""},
    {"AZaz09-._~", "AZaz09-._~"},
    {" /?&=+%", "%20%2F%3F%26%3D%2B%25"},
    {"\xc3\xa9", "%C3%A9"},
    {"a\nb", "a%0Ab"},
    {"\xff", "%FF"},
    {"*!'()", "%2A%21%27%28%29"},
};

TEST(PercentEncodeComponent, Table) {
  for (const auto& c : kEncodeCases) EXPECT_EQ(percent_encode_component(c.in), c.want) << "input: " << c.in;
  // The table holds C strings, which end at the first NUL, so this input needs its explicit length
  // of 3.
  EXPECT_EQ(percent_encode_component(std::string("a\0b", 3)), "a%00b");
}

TEST(HandoffUrl, EncodesTicketAndPath) {
  const std::string base(lumox::settings::platform_base_url);
  struct Case { const char* ticket; const char* next; const char* want_tail; };
  const Case cases[] = {
      {"Tk0123456789abcd", "/app/x?y=1", "/api/sso/session?ticket=Tk0123456789abcd&next=%2Fapp%2Fx%3Fy%3D1"},
      {"a+b/c=", "/caf\xc3\xa9", "/api/sso/session?ticket=a%2Bb%2Fc%3D&next=%2Fcaf%C3%A9"},
      {"t", "/", "/api/sso/session?ticket=t&next=%2F"},
  };
  for (const auto& c : cases) EXPECT_EQ(handoff_url(base, c.ticket, c.next), base + c.want_tail) << c.next;
}

TEST(HandoffUrl, NextComesFromTheStartAddress) {
  const std::string base(lumox::settings::platform_base_url);
  std::string start = base + "/app/task-league?standalone=1&sv=1.0.0.2";
  EXPECT_EQ(handoff_url(base, "T1", normalize_next_path(start)),
            base + "/api/sso/session?ticket=T1&next=%2Fapp%2Ftask-league%3Fstandalone%3D1%26sv%3D1.0.0.2");
}

struct LocaleCase { const char* tag; bool persian; };
// Surrounding white space goes, then the part before "_", "-", "." or "@" is compared without
// regard to ASCII case. A colon ends nothing, so "fa:en" fails. The no-break space is a separate
// literal because its hex escape would swallow "fa" as digits.
const LocaleCase kLocaleCases[] = {
    {"fa_IR.UTF-8", true}, {"fa", true},       {"FA_IR", true},    {"fa-IR", true},
    {"pes_IR", true},      {"prs_AF", true},   {"per", true},      {"fas", true},
    {"fa@latin", true},    {"  fa\t", true},   {"\xc2\xa0" "fa", true}, {"Fa.utf8", true},
    {"ps_AF", false},      {"farsi", false},   {"fa:en", false},   {"", false},
    {"   ", false},        {"_fa", false},     {"en_US.UTF-8", false}, {"f", false},
    {"C", false},          {"fa\xff", false},  {"\xef\xbc\xa6" "a", false},
};

TEST(IsPersianLocale, Table) {
  for (const auto& c : kLocaleCases) EXPECT_EQ(is_persian_locale(c.tag), c.persian) << "tag: " << c.tag;
}

}  // namespace
