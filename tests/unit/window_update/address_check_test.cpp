/*
 * Tests the check an address goes through before a window is opened for it. Each address is run
 * twice, with the texts for lumox_open_window and for lumox_open_app_window, and both have to
 * reach the same decision while wording refusals in their own way. An accepted address comes back
 * normalised, along with the panel URL it was compared to. The panel is parsed first and passed by
 * pointer, and a null pointer stands for a panel address that could not be used.
 */
#include "main/address_check.h"

#include <gtest/gtest.h>

namespace {

// Written in the form href() gives back, because the test compares it with the returned panel's
// href directly.
constexpr std::string_view kPanel = "https://app.lumox.example/app/task-league?standalone=1&sv=1.0.0.2";

struct Case {
  const char* url;
  const char* want;  // the href, or which refusal: "bad", "foreign"
};

TEST(AddressCheck, OnlyHttpsOnThePanelHost) {
  // value() needs a successful parse, so the panel constant has to stay a valid URL.
  const lx::url::Url panel = lx::url::parse(kPanel).value();
  // The scheme has to be https and the host equal, but the port is free: :8443 is accepted and
  // kept, and :443 disappears as the default. Text that does not parse alone is "bad"; a URL that
  // parses but points elsewhere is "foreign".
  const Case cases[] = {
      {"https://app.lumox.example/app/game?id=7", "https://app.lumox.example/app/game?id=7"},
      {"https://app.lumox.example:8443/x", "https://app.lumox.example:8443/x"},
      {"https://app.lumox.example:443/x", "https://app.lumox.example/x"},
      {"https://user:pw@app.lumox.example/x#f", "https://user:pw@app.lumox.example/x#f"},
      {"HTTPS://APP.Lumox.EXAMPLE/a/../b/./c", "https://app.lumox.example/b/c"},
      {"http://app.lumox.example/x", "foreign"},
      {"wss://app.lumox.example/x", "foreign"},
      {"https://sub.app.lumox.example/", "foreign"},
      {"https://lumox.example/", "foreign"},
      {"https://app.lumox.example.evil.example/", "foreign"},
      {"file:///etc/passwd", "foreign"},
      {"app.lumox.example/x", "bad"},
      {"/app/game", "bad"},
      {"", "bad"},
      {"https://", "bad"},
  };
  for (const auto& c : cases) {
    auto window = lumox::check_window_address(c.url, &panel, lumox::kOpenWindowTexts);
    auto process = lumox::check_window_address(c.url, &panel, lumox::kOpenAppWindowTexts);
    std::string want = c.want;
    if (want == "bad") {
      // The placeholder is compared when an address was accepted by mistake, so error() is not
      // read from a successful result.
      EXPECT_EQ(window.ok() ? "<ok>" : window.error(), "lumox_open_window: bad address") << c.url;
      EXPECT_EQ(process.ok() ? "<ok>" : process.error(), "bad address") << c.url;
    } else if (want == "foreign") {
      EXPECT_EQ(window.ok() ? "<ok>" : window.error(), "lumox_open_window: foreign host refused") << c.url;
      EXPECT_EQ(process.ok() ? "<ok>" : process.error(), "foreign host refused") << c.url;
    } else {
      // Fatal, because target and panel are read from the results below.
      ASSERT_TRUE(window.ok()) << c.url << ": " << window.error();
      ASSERT_TRUE(process.ok()) << c.url << ": " << process.error();
      EXPECT_EQ(window->target.href(), want) << c.url;
      EXPECT_EQ(process->target.href(), want) << c.url;
      EXPECT_EQ(window->panel.href(), kPanel);
    }
  }
}

// The first call has both a bad address and no panel, and the panel error wins.
TEST(AddressCheck, UnparsablePanelAddressComesFirst) {
  auto window = lumox::check_window_address("not a url", nullptr, lumox::kOpenWindowTexts);
  auto process = lumox::check_window_address("https://app.lumox.example/", nullptr, lumox::kOpenAppWindowTexts);
  EXPECT_EQ(window.error(), "lumox_open_window: no panel address");
  EXPECT_EQ(process.error(), "lumox_open_app_window: no panel address");
}

}  // namespace
