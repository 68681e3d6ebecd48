// Where an accepted download is saved, and under which name: never over a file that exists.
#pragma once
#include <string>
#include <string_view>

#include "sys/result.h"

namespace lumox {

// The user's download directory (XDG user dirs), else HOME.
std::string download_directory();

// The name a page suggested, made safe to create in one directory: the part after the last
// separator ("/", "\" or a character drawn like one), without control characters or leading
// dots (lookalike full stops count as dots), at most 200 bytes (the extension kept);
// "download" when nothing is left.
std::string clean_download_name(std::string_view suggested);

// Where WebKit writes one download of `name` for `directory` (made when missing): that name in
// a fresh directory of the shell's own inside it, mode 0700, which holds WebKit's temporary and
// backup files too. Fails with a plain text when `directory` is not a directory or every name
// the file could take there is taken.
lx::Result<std::string> prepare_download(const std::string& directory, const std::string& name);

// Moves the file WebKit finished at `written` (a prepare_download path) to the first free name
// of the download directory: `name`, else "stem (1).ext", "stem (2).ext", …, with mode 0666
// less the umask, never replacing or removing anything there; then removes the shell's
// directory. Gives the file's final path.
lx::Result<std::string> finish_download(const std::string& written);

// Removes what an unfinished download left: the shell's directory of `written`, whole.
void discard_download(const std::string& written);

}  // namespace lumox
