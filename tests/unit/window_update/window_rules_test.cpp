#include "main/window_rules.h"

#include "main/bridge_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumox {
// The bridge script is generated at build time; this stand-in shows where it lands.
const std::string_view bridge_script = "/*bridge*/";
}  // namespace lumox

namespace {

using lumox::WindowOp;
using lx::webapp::Size;

struct SizeCase {
  std::optional<double> width, height;
  double want_width, want_height;
};

TEST(WindowRules, ResizeTargetClampsAndDefaults) {
  const SizeCase cases[] = {
      {std::nullopt, std::nullopt, 1280, 800}, {100, std::nullopt, 320, 800},  {10000, std::nullopt, 7680, 800},
      {std::nullopt, 100, 1280, 240},          {std::nullopt, 5000, 1280, 4320}, {640.5, 480.25, 640.5, 480.25},
      {-1, -1, 320, 240},
  };
  for (const auto& c : cases) {
    Size got = lumox::resize_target(c.width, c.height);
    EXPECT_EQ(got.width, c.want_width) << c.width.value_or(-999);
    EXPECT_EQ(got.height, c.want_height) << c.height.value_or(-999);
  }
}

TEST(WindowRules, OpenedWindowSizeClampsAndDefaults) {
  const SizeCase cases[] = {
      {100, 100, 480, 360},
      {std::nullopt, std::nullopt, 1280, 800},
      {10000, 5000, 7680, 4320},
      {320, 240, 480, 360},
  };
  for (const auto& c : cases) {
    Size got = lumox::opened_window_size(c.width, c.height);
    EXPECT_EQ(got.width, c.want_width) << c.width.value_or(-999);
    EXPECT_EQ(got.height, c.want_height) << c.height.value_or(-999);
  }
}

TEST(WindowRules, OpsAreNamedExactly) {
  const std::pair<const char*, WindowOp> known[] = {
      {"size", WindowOp::Size},         {"close", WindowOp::Close},       {"front", WindowOp::Front},
      {"framed", WindowOp::Framed},     {"frameless", WindowOp::Frameless}, {"maximize", WindowOp::Maximize},
      {"fullscreen", WindowOp::Fullscreen},
  };
  for (auto [name, op] : known) EXPECT_EQ(lumox::window_op_named(name), op) << name;
  for (const char* name : {"Size", "CLOSE", "Front", "", " size", "size ", "maximise", "full screen"})
    EXPECT_EQ(lumox::window_op_named(name), std::nullopt) << '"' << name << '"';
}

TEST(WindowRules, LabelsKeepOnlyTheirSafeCharacters) {
  struct Case {
    std::optional<std::string> label;
    const char* want;
  };
  const Case cases[] = {
      {"lumox-battle-1", "lumox-battle-1"},
      {"a b!c.1_2-3 (x)", "abc1_2-3x"},
      {std::string(60, 'q'), "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq"},
      {"   ", "lumox-game"},
      {"بازی", "lumox-game"},
      {"بازیab", "ab"},
      {"", "lumox-game"},
      {std::nullopt, "lumox-game"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lumox::opened_window_label(c.label), c.want) << c.label.value_or("<none>");
}

TEST(WindowRules, TitleDefaultsOnlyWhenNoneIsGiven) {
  EXPECT_EQ(lumox::opened_window_title(std::nullopt), "لوموکس");
  EXPECT_EQ(lumox::opened_window_title(std::string()), "");
  EXPECT_EQ(lumox::opened_window_title(std::string("Game")), "Game");
}

TEST(WindowRules, InitScriptSetsThePanelAddressThenTheBridge) {
  EXPECT_EQ(lumox::opened_window_init_script("https://app.lumox.example/app?a=1&b=\"2\""),
            "window.__LX_PANEL_URL=\"https://app.lumox.example/app?a=1&b=\\\"2\\\"\";\n/*bridge*/");
}

// Records every operation; the named ones fail.
struct FakeWindow {
  std::vector<std::string> fail;
  mutable std::vector<std::string> calls;

  lx::Status step(std::string name) const {
    calls.push_back(name);
    for (const auto& f : fail)
      if (name.starts_with(f)) return lx::Error{name + " failed"};
    return lx::ok_status();
  }
  lx::Status set_fullscreen(bool on) const { return step(on ? "fullscreen on" : "fullscreen off"); }
  lx::Status unmaximize() const { return step("unmaximize"); }
  lx::Status maximize() const { return step("maximize"); }
  lx::Status set_inner_size(Size s) const {
    return step("inner size " + std::to_string(int(s.width)) + "x" + std::to_string(int(s.height)));
  }
  lx::Status center(std::optional<Size> s) const {
    return step(s ? "center " + std::to_string(int(s->width)) + "x" + std::to_string(int(s->height)) : "center");
  }
  lx::Status show() const { return step("show"); }
  lx::Status set_focus() const { return step("focus"); }
  lx::Status close() const { return step("close"); }
  lx::Status set_decorations(bool on) const { return step(on ? "decorations on" : "decorations off"); }
};

TEST(WindowOps, StepsRunInOrderAndOnlyReportedFailuresCount) {
  struct Case {
    WindowOp op;
    std::vector<std::string> fail;
    std::vector<std::string> want_calls;
    const char* want_error;  // nullptr: success
  };
  const Case cases[] = {
      {WindowOp::Size, {}, {"fullscreen off", "unmaximize", "inner size 640x480", "center 640x480"}, nullptr},
      {WindowOp::Size,
       {"fullscreen", "unmaximize", "center"},
       {"fullscreen off", "unmaximize", "inner size 640x480", "center 640x480"},
       nullptr},
      {WindowOp::Size, {"inner size"}, {"fullscreen off", "unmaximize", "inner size 640x480"}, "inner size 640x480 failed"},
      {WindowOp::Close, {}, {"close"}, nullptr},
      {WindowOp::Close, {"close"}, {"close"}, "close failed"},
      {WindowOp::Front, {"show"}, {"show", "focus"}, nullptr},
      {WindowOp::Front, {"focus"}, {"show", "focus"}, "focus failed"},
      {WindowOp::Framed, {}, {"decorations on"}, nullptr},
      {WindowOp::Frameless, {"decorations"}, {"decorations off"}, "decorations off failed"},
      {WindowOp::Maximize, {"maximize"}, {"maximize"}, "maximize failed"},
      {WindowOp::Fullscreen, {}, {"fullscreen on"}, nullptr},
  };
  for (const auto& c : cases) {
    FakeWindow w{c.fail, {}};
    lx::Status got = lumox::run_window_op(c.op, Size{640, 480}, w);
    std::string name = std::to_string(int(c.op)) + (c.fail.empty() ? "" : " failing " + c.fail[0]);
    EXPECT_EQ(w.calls, c.want_calls) << name;
    if (c.want_error) {
      ASSERT_FALSE(got.ok()) << name;
      EXPECT_EQ(got.error(), c.want_error) << name;
    } else {
      EXPECT_TRUE(got.ok()) << name;
    }
  }
}

}  // namespace
