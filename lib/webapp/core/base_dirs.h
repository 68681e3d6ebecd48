// The user's base directories by the names pages use for them, from the XDG base directory and
// user directory conventions, read fresh on every call (nothing is cached).
//
//   home          $HOME
//   data          $XDG_DATA_HOME, else ~/.local/share      (localData: the same)
//   config        $XDG_CONFIG_HOME, else ~/.config
//   cache         $XDG_CACHE_HOME, else ~/.cache
//   runtime       $XDG_RUNTIME_DIR (no fallback)
//   temp          $TMPDIR, else /tmp
//   executable    $XDG_BIN_HOME, else ~/.local/bin
//   font          <data>/fonts
//   resource      the directory of the running executable
//   desktop, document, download, picture, video, audio, public, template
//                 XDG_<NAME>_DIR of <config>/user-dirs.dirs; desktop falls back to ~/Desktop,
//                 the others have no fallback
//   appData, appLocalData, appConfig, appCache
//                 the directory above joined with the application identifier
//   appLog        <data>/<identifier>/logs
// Environment values that are not absolute paths are ignored, as the convention asks.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "sys/result.h"

namespace lx::webapp::core {

Result<std::string> base_directory(std::string_view name, std::string_view identifier);
// The accepted names, in the order above.
const std::vector<std::string_view>& base_directory_names();

}  // namespace lx::webapp::core
