/*
 * Checks the decisions the shell makes while starting: which address to open, which WebKit
 * variables to set, the window title and boot language, the script put into the page, and how a
 * fatal error ends the process. Most tests run a table of cases through one function and compare
 * the result exactly. The locale and WebKit cases work through the process environment, so each
 * case sets or unsets its variables before the call. The first-load test drives a pair of futures
 * instead, with a helper thread for the late answer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "main/bridge_script.h"
#include "main/fatal_start_up.h"
#include "main/first_load.h"
#include "main/init_script.h"
#include "main/start_address.h"
#include "main/webkit_defaults.h"
#include "main/window_title.h"

namespace lumox {
// A short marker, so that the init script test can compare the whole output, its end included.
const std::string_view bridge_script = "/*bridge*/";
}

namespace {

using namespace lumox;

// Same order as the parameters of set_locale, which pairs the two lists by index.
const char* const kLocaleVars[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

// Sets exactly the given locale variables for one case; nullptr means unset.
void set_locale(const char* language, const char* lc_all, const char* lc_messages, const char* lang) {
  const char* values[] = {language, lc_all, lc_messages, lang};
  for (int i = 0; i < 4; ++i) {
    // An empty string is really set, not treated as unset, because the title and language tests
    // tell the two apart.
    if (values[i]) setenv(kLocaleVars[i], values[i], 1);
    else unsetenv(kLocaleVars[i]);
  }
}

// The address expected whenever the argument is missing or refused.
constexpr const char* kPanel = "https://app.lumox.example/app/task-league?standalone=1&sv=1.0.0.2";

// An accepted argument comes back byte for byte, with its port, credentials, capitals and even
// surrounding blanks. A refused one is replaced by the panel address as a whole, never repaired.
TEST(StartAddress, AcceptsOnlyHttpsOnThePanelHost) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  // The first entry of args is the program name. The host must match exactly apart from case: a
  // subdomain, the parent domain and a trailing dot are all refused. The last case shows that only
  // the first argument after the name counts.
  const Case cases[] = {
      {{"lumox-task-league"}, kPanel},
      {{"p", "https://app.lumox.example:8443/app/x"}, "https://app.lumox.example:8443/app/x"},
      {{"p", "https://user:pw@app.lumox.example/"}, "https://user:pw@app.lumox.example/"},
      {{"p", "HTTPS://APP.LUMOX.EXAMPLE/App"}, "HTTPS://APP.LUMOX.EXAMPLE/App"},
      {{"p", "  https://app.lumox.example/x  "}, "  https://app.lumox.example/x  "},
      {{"p", "http://app.lumox.example/"}, kPanel},
      {{"p", "https://sub.app.lumox.example/"}, kPanel},
      {{"p", "https://app.lumox.example./"}, kPanel},
      {{"p", "https://lumox.example/"}, kPanel},
      {{"p", "https://other.example/"}, kPanel},
      {{"p", "not a url"}, kPanel},
      {{"p", "--lumox-signout "}, kPanel},
      {{"p", "https://app.lumox.example/a", "https://other.example/"}, "https://app.lumox.example/a"},
  };
  for (const auto& c : cases) {
    std::string label = c.args.size() > 1 ? c.args[1] : "(no argument)";
    EXPECT_EQ(choose_start_address(c.args), c.want) << label;
  }
}

TEST(WebKitDefaults, SetOnlyWhereUnset) {
  struct Case {
    const char* before;
    const char* after;
  };
  // Only an unset variable gets "1". An empty value, "0" and a byte that is not valid UTF-8 count
  // as the user's choice and stay.
  const Case cases[] = {{nullptr, "1"}, {"", ""}, {"0", "0"}, {"\xff", "\xff"}};
  for (const auto& c : cases) {
    for (const char* name : {"WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_DISABLE_COMPOSITING_MODE"}) {
      if (c.before) setenv(name, c.before, 1);
      else unsetenv(name);
    }
    apply_webkit_defaults();
    for (const char* name : {"WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_DISABLE_COMPOSITING_MODE"}) {
      const char* v = std::getenv(name);
      ASSERT_NE(v, nullptr) << name;
      EXPECT_STREQ(v, c.after) << name << " before=" << (c.before ? c.before : "(unset)");
    }
  }
}

TEST(WindowTitle, FollowsLocale) {
  struct Case {
    const char *language, *lc_all, *lc_messages, *lang;
    const char* want;
  };
  const char* en = kEnglishTitle;
  const char* fa = kPersianTitle;
  // The locale is the first usable one of LC_ALL, LC_MESSAGES and LANG, where empty, blank or
  // undecodable values are passed over. The first non-empty entry of LANGUAGE then overrides it,
  // so "fa:en" is Persian and ":fa" too, but not when the locale is unset, "C", "C.UTF-8" or
  // "POSIX". That exception is matched exactly: "c" and "POSIX.UTF-8" do not fall under it.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, en},
      {nullptr, nullptr, nullptr, "fa_IR.UTF-8", fa},
      {nullptr, nullptr, nullptr, "fa", fa},
      {nullptr, nullptr, nullptr, "FA_IR", fa},
      {nullptr, nullptr, nullptr, "fa-IR", fa},
      {nullptr, nullptr, nullptr, "pes_IR", fa},
      {nullptr, nullptr, nullptr, "prs_AF", fa},
      {nullptr, nullptr, nullptr, "per", fa},
      {nullptr, nullptr, nullptr, "fa@latin", fa},
      {nullptr, nullptr, nullptr, "ps_AF", en},
      {nullptr, nullptr, nullptr, "farsi", en},
      {"en", nullptr, nullptr, "fa_IR.UTF-8", en},
      {"fa:en", nullptr, nullptr, "en_US.UTF-8", fa},
      {"en:fa", nullptr, nullptr, "fa_IR.UTF-8", en},
      {":fa", nullptr, nullptr, "en_US.UTF-8", fa},
      {" \t ", nullptr, nullptr, "fa_IR.UTF-8", fa},
      {"fa", nullptr, nullptr, "C", en},
      {"fa", nullptr, nullptr, "C.UTF-8", en},
      {"fa", nullptr, nullptr, "POSIX", en},
      {"fa", nullptr, nullptr, "POSIX.UTF-8", fa},
      {"fa", nullptr, nullptr, "c", fa},
      {"fa", nullptr, nullptr, nullptr, en},
      {nullptr, "en_US.UTF-8", nullptr, "fa_IR.UTF-8", en},
      {nullptr, "", nullptr, "fa_IR.UTF-8", fa},
      {nullptr, "\xff\xfe", nullptr, "fa_IR.UTF-8", fa},
      {nullptr, nullptr, " ", "fa_IR.UTF-8", fa},
  };
  for (const auto& c : cases) {
    set_locale(c.language, c.lc_all, c.lc_messages, c.lang);
    EXPECT_EQ(window_title_for_locale(), c.want)
        << "LANGUAGE=" << (c.language ? c.language : "-") << " LC_ALL=" << (c.lc_all ? c.lc_all : "-")
        << " LANG=" << (c.lang ? c.lang : "-");
  }
}

TEST(BootLanguage, TwoBytesFromTheLocaleVariables) {
  struct Case {
    const char *lc_all, *lc_messages, *lang;
    const char* want;
  };
  // A value qualifies only if its language part is two bytes long, and it is lowercased. "C" is
  // one byte, so the search moves on to LANG and finds "en", while "deu_DE" has three and leaves
  // the result empty.
  const Case cases[] = {
      {nullptr, "C", "en_US.UTF-8", "en"},
      {nullptr, nullptr, "EN", "en"},
      {nullptr, nullptr, "fa@latin", "fa"},
      {nullptr, nullptr, "deu_DE", ""},
      {nullptr, nullptr, "\xC3\x89", "\xC3\xA9"},  // É becomes é: two bytes qualify
      {"C", nullptr, "fa_IR.UTF-8", "fa"},
      {"", nullptr, "de_DE", "de"},
      {"POSIX", nullptr, nullptr, ""},
      {nullptr, nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    // LANGUAGE is "fa" throughout, yet the cases without a usable locale expect an empty result:
    // this function must not consult it.
    set_locale("fa", c.lc_all, c.lc_messages, c.lang);
    EXPECT_EQ(boot_language(), c.want) << "LC_ALL=" << (c.lc_all ? c.lc_all : "-") << " LANG="
                                       << (c.lang ? c.lang : "-");
  }
}

TEST(InitScript, StringLiteralEscaping) {
  struct Case {
    std::string in;
    std::string want;
  };
  // The explicit length 7 keeps the NUL and the text after it, which a plain literal would cut
  // off. Control, combining and special space characters are expected as escapes, while ordinary
  // Persian letters pass through unchanged.
  const Case cases[] = {
      {"https://a/\"x\"", R"("https://a/\"x\"")"},
      {"back\\slash", R"("back\\slash")"},
      {std::string("nul\0end", 7), R"("nul\0end")"},
      {"t\tr\rn\n", R"("t\tr\rn\n")"},
      {"\x7f", R"("\u{7f}")"},
      {"\xE2\x80\xA8", R"("\u{2028}")"},
      {"e\xCC\x81", R"("e\u{301}")"},
      {"\xC2\xA0", R"("\u{a0}")"},
      {"\xD9\x84\xDB\x8C\xDA\xAF", "\"\xD9\x84\xDB\x8C\xDA\xAF\""},
      {"it's", "\"it's\""},
      {"", "\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(js_string_literal(c.in), c.want) << c.want;
}

TEST(InitScript, PanelUrlAndBootLangBeforeTheBridge) {
  // The address holds one backslash and the script two. The bridge comes last so that both globals
  // exist when it runs, and an empty language is still assigned.
  EXPECT_EQ(main_init_script("https://app.lumox.example/a\\b", ""),
            "window.__LX_PANEL_URL=\"https://app.lumox.example/a\\\\b\";\nwindow.__LX_BOOT_LANG=\"\";\n/*bridge*/");
}

// Every fatal start-up path ends the same way: its one line, then exit status 101.
TEST(FatalStartUp, OneLineOnStandardErrorThenStatus101) {
  // The statement runs in a child process, so the exit does not end the test program. The pattern
  // is anchored at both ends, so extra output fails it.
  EXPECT_EXIT(fail_start_up("error while running lumox desktop shell: no display"), testing::ExitedWithCode(101),
              "^error while running lumox desktop shell: no display\n$");
}

// The main window's first load follows what the exchange will do, however the exchange's
// timing falls against GTK's start.
TEST(FirstLoad, FollowsWhetherTheExchangeCallsThePlatform) {
  using namespace std::chrono_literals;
  // When the "does it call the platform" promise is settled: before the call, 30 ms into it, not
  // at all, or destroyed without a value.
  enum class Tell { Now, Soon, Never, Broken };
  struct Case {
    const char* name;
    bool exchange_done;
    Tell tell;
    bool calls_platform;
    FirstLoad want;
  };
  // Only a clear "no platform call" leads straight to the start address. A timeout or a broken
  // promise counts as Pending, as if a call were under way.
  const Case cases[] = {
      {"exchange done", true, Tell::Now, true, FirstLoad::Exchanged},
      {"no platform call", false, Tell::Now, false, FirstLoad::StartAddress},
      {"no platform call, told a little later", false, Tell::Soon, false, FirstLoad::StartAddress},
      {"platform call", false, Tell::Now, true, FirstLoad::Pending},
      {"platform call, told a little later", false, Tell::Soon, true, FirstLoad::Pending},
      {"not told within the bound", false, Tell::Never, false, FirstLoad::Pending},
      {"ended without telling", false, Tell::Broken, false, FirstLoad::Pending},
  };
  for (const auto& c : cases) {
    std::promise<std::string> address;
    // Optional so that the Broken case can destroy the promise early, which makes its future ready
    // with an exception instead of a value.
    std::optional<std::promise<bool>> told(std::in_place);
    std::shared_future<std::string> address_future = address.get_future().share();
    std::shared_future<bool> told_future = told->get_future().share();
    if (c.exchange_done) address.set_value(kPanel);
    std::thread teller;
    if (c.tell == Tell::Now) told->set_value(c.calls_platform);
    if (c.tell == Tell::Soon) {
      teller = std::thread([&] {
        std::this_thread::sleep_for(30ms);
        told->set_value(c.calls_platform);
      });
    }
    if (c.tell == Tell::Broken) told.reset();
    // Never has to sit out the whole bound, so it gets a short one. The others get 2 s, far above
    // the 30 ms of Soon, so that a slow machine does not turn a late answer into a timeout.
    const auto bound = c.tell == Tell::Never ? 50ms : 2s;
    FirstLoad got = choose_first_load(address_future, told_future, bound);
    // The thread uses this iteration's locals by reference and must finish before they go out of
    // scope. A joinable std::thread would also end the program when destroyed.
    if (teller.joinable()) teller.join();
    EXPECT_EQ(got, c.want) << c.name;
  }
}

}  // namespace
