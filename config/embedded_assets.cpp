#include "config/embedded_data.h"
#include "config/generated_context.h"

namespace lumox {

lx::webapp::EmbeddedAssetTable make_embedded_assets() {
  return lx::webapp::EmbeddedAssetTable({
      {"/index.html", {embedded::index_html_br, embedded::index_html_br_size}},
  });
}

}  // namespace lumox
