/*
 * Seeds two WebKit environment switches; setenv's overwrite argument of 0 keeps existing values.
 */
#include "main/webkit_defaults.h"

#include <cstdlib>

namespace lumox {
void apply_webkit_defaults() {
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
}
}  // namespace lumox
