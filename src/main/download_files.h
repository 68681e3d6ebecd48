// Where an accepted download is saved, and under which name: never over a file that exists.
#pragma once
#include <string>
#include <string_view>

#include "sys/result.h"

namespace lumox {

// The user's download directory (XDG user dirs), else HOME.
std::string download_directory();

// The name a page suggested, made safe to create in one directory: the part after the last
// "/" or "\", without control characters or leading dots, at most 200 bytes (the extension
// kept); "download" when nothing is left.
std::string clean_download_name(std::string_view suggested);

// Makes the directory when missing, then creates a new file in it exclusively, as `name`, else
// "stem (1).ext", "stem (2).ext", …, readable and writable but not executable. Gives its path;
// an existing file is never opened, replaced or removed.
lx::Result<std::string> create_fresh_download(const std::string& directory, const std::string& name);

}  // namespace lumox
