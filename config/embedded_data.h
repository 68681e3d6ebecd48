// Constant data made when the program is built: the compressed start page and the window icon.
#pragma once
#include <cstddef>
#include <cstdint>

namespace lumox::embedded {

// config/dist-stub/index.html, brotli-compressed.
extern const uint8_t index_html_br[];
extern const size_t index_html_br_size;

// config/icons/32x32.png decoded into RGBA rows; the build checks its size.
extern const uint8_t window_icon_rgba[];
extern const size_t window_icon_rgba_size;
inline constexpr uint32_t kWindowIconWidth = 32;
inline constexpr uint32_t kWindowIconHeight = 32;

}  // namespace lumox::embedded
