#pragma once

namespace lumox {
// Sets WEBKIT_DISABLE_DMABUF_RENDERER and WEBKIT_DISABLE_COMPOSITING_MODE to "1" where they are
// unset; a set value, even empty or "0", stays. Call while the process has one thread.
void apply_webkit_defaults();
}  // namespace lumox
