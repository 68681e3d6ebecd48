#include "main/window_rules.h"

#include <algorithm>
#include <array>
#include <utility>

#include "main/bridge_script.h"
#include "main/init_script.h"

namespace lumox {

namespace {

struct Bounds {
  double min_width, max_width, min_height, max_height;
};

double clamp_to(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

lx::webapp::Size clamped_size(std::optional<double> width, std::optional<double> height, const Bounds& b) {
  return {clamp_to(width.value_or(1280), b.min_width, b.max_width),
          clamp_to(height.value_or(800), b.min_height, b.max_height)};
}

bool kept_in_label(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

std::optional<WindowOp> window_op_named(std::string_view op) {
  static constexpr std::array<std::pair<std::string_view, WindowOp>, 7> kOps = {{
      {"size", WindowOp::Size},
      {"close", WindowOp::Close},
      {"front", WindowOp::Front},
      {"framed", WindowOp::Framed},
      {"frameless", WindowOp::Frameless},
      {"maximize", WindowOp::Maximize},
      {"fullscreen", WindowOp::Fullscreen},
  }};
  for (auto [name, value] : kOps)
    if (name == op) return value;
  return std::nullopt;
}

lx::webapp::Size resize_target(std::optional<double> width, std::optional<double> height) {
  return clamped_size(width, height, {320, 7680, 240, 4320});
}

lx::webapp::Size opened_window_size(std::optional<double> width, std::optional<double> height) {
  return clamped_size(width, height, {480, 7680, 360, 4320});
}

std::string opened_window_label(const std::optional<std::string>& label) {
  // Non-ASCII characters are made only of bytes >= 0x80, so a byte scan drops them whole.
  std::string_view from = label ? std::string_view(*label) : kDefaultWindowLabel;
  std::string kept;
  for (char c : from) {
    if (!kept_in_label(c)) continue;
    kept += c;
    if (kept.size() == kLongestWindowLabel) break;
  }
  if (kept.empty()) return std::string(kDefaultWindowLabel);
  return kept;
}

std::string opened_window_title(const std::optional<std::string>& title) {
  return title ? *title : std::string(default_window_title);
}

std::string opened_window_init_script(std::string_view panel_href) {
  std::string script = "window.__LX_PANEL_URL=";
  script += js_string_literal(panel_href);
  script += ";\n";
  script += bridge_script;
  return script;
}

}  // namespace lumox
