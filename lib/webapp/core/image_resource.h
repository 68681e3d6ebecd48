// Images that pages make and pass by id: straight RGBA, 8 bits a channel, rows without padding.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "webapp/core/resource_table.h"

namespace lx::webapp::core {

class ImageResource : public Resource {
 public:
  std::vector<uint8_t> rgba;
  uint32_t width = 0;
  uint32_t height = 0;
  std::string_view kind() const override { return "Image"; }
};

// Checks that `rgba` holds exactly width × height pixels.
Result<std::shared_ptr<ImageResource>> image_from_rgba(std::vector<uint8_t> rgba, uint32_t width, uint32_t height);
// Decodes any format gdk-pixbuf reads (PNG, JPEG, ICO, ...).
Result<std::shared_ptr<ImageResource>> image_from_encoded(const std::vector<uint8_t>& bytes);
Result<std::shared_ptr<ImageResource>> image_from_file(const std::string& path);

}  // namespace lx::webapp::core
