#include "main/download_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <memory>

#include "sys/env.h"
#include "sys/fs.h"
#include "sys/os_error.h"

namespace lumox {

namespace {

constexpr size_t kLongestName = 200;
constexpr int kMostCopies = 9999;
// The shell's own directories inside the download directory start so.
constexpr std::string_view kStagingPrefix = ".lumox-download-";

// Characters drawn like a path separator or a full stop, which a person reads as one.
struct Lookalike {
  std::string_view utf8, ascii;
};
constexpr std::array kLookalikes = {
    Lookalike{"\xEF\xBC\x8F", "/"},       // U+FF0F fullwidth solidus
    Lookalike{"\xEF\xBC\xBC", "\\"},      // U+FF3C fullwidth reverse solidus
    Lookalike{"\xE2\x81\x84", "/"},       // U+2044 fraction slash
    Lookalike{"\xE2\x88\x95", "/"},       // U+2215 division slash
    Lookalike{"\xE2\x88\x96", "\\"},      // U+2216 set minus
    Lookalike{"\xE2\xA7\xB8", "/"},       // U+29F8 big solidus
    Lookalike{"\xE2\xA7\xB9", "\\"},      // U+29F9 big reverse solidus
    Lookalike{"\xEF\xB9\xA8", "\\"},      // U+FE68 small reverse solidus
    Lookalike{"\xEF\xBC\x8E", "."},       // U+FF0E fullwidth full stop
    Lookalike{"\xEF\xB9\x92", "."},       // U+FE52 small full stop
    Lookalike{"\xE2\x80\xA4", "."},       // U+2024 one dot leader
    Lookalike{"\xE2\x80\xA5", ".."},      // U+2025 two dot leader
};

std::string plain_separators(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    bool replaced = false;
    for (const auto& l : kLookalikes) {
      if (!text.starts_with(l.utf8)) continue;
      out += l.ascii;
      text.remove_prefix(l.utf8.size());
      replaced = true;
      break;
    }
    if (replaced) continue;
    out += text.front();
    text.remove_prefix(1);
  }
  return out;
}

// Cuts a UTF-8 text to at most `limit` bytes without splitting a character.
std::string cut_utf8(std::string_view text, size_t limit) {
  if (text.size() <= limit) return std::string(text);
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

// "report.pdf" -> {"report", ".pdf"}; a name without a dot after its first byte has no extension.
std::pair<std::string, std::string> split_extension(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {name, ""};
  return {name.substr(0, dot), name.substr(dot)};
}

std::string copy_name(const std::string& name, int copy) {
  if (copy == 0) return name;
  auto [stem, extension] = split_extension(name);
  return stem + " (" + std::to_string(copy) + ")" + extension;
}

std::string parent_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_staging_dir(const std::string& path) { return base_of(path).starts_with(kStagingPrefix); }

lx::Error no_free_name(const std::string& directory, const std::string& name) {
  return lx::Error{"no free name in " + directory + ": " + name + " and " + copy_name(name, 1) + " to " +
                   copy_name(name, kMostCopies) + " all exist"};
}

lx::Status usable_directory(const std::string& directory) {
  // Missing folders are the person's own: owner-only whatever the umask.
  if (lx::sys::create_dir_all(directory, 0700)) return lx::ok_status();
  int err = errno;
  struct stat st {};
  if (stat(directory.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
    return lx::Error{"the download folder " + directory + " is a file, not a folder"};
  return lx::Error{"the download folder " + directory + " cannot be made: " + lx::sys::os_error_text(err)};
}

// The process's umask, read without changing it (another thread may be creating a file).
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (!line.starts_with("Umask:")) continue;
    return mode_t(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
  }
  return 022;
}

// Gives `from` (in from_dir) the name `to` (in to_dir) unless `to` exists; false with errno
// EEXIST when it does.
bool move_without_replacing(int from_dir, const std::string& from, int to_dir, const std::string& to) {
  if (renameat2(from_dir, from.c_str(), to_dir, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  // A file system without the flag: a new link cannot replace anything either.
  if (linkat(from_dir, from.c_str(), to_dir, to.c_str(), 0) != 0) return false;
  unlinkat(from_dir, from.c_str(), 0);
  return true;
}

}  // namespace

std::string download_directory() {
  if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); dir && *dir == '/') return dir;
  if (auto home = lx::sys::env_raw("HOME"); home && !home->empty() && home->front() == '/') return *home;
  return g_get_home_dir();
}

std::string clean_download_name(std::string_view suggested) {
  std::string plain = plain_separators(suggested);
  std::string_view rest = plain;
  size_t slash = rest.find_last_of("/\\");
  if (slash != std::string_view::npos) rest.remove_prefix(slash + 1);
  std::string name;
  for (char c : rest) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) continue;
    name += c;
  }
  size_t first = name.find_first_not_of('.');
  name = first == std::string::npos ? "" : name.substr(first);
  if (name.empty()) return "download";
  if (name.size() > kLongestName) {
    auto [stem, extension] = split_extension(name);
    if (extension.size() > kLongestName / 4) extension.clear();
    name = cut_utf8(stem, kLongestName - extension.size()) + extension;
  }
  return name;
}

lx::Result<std::string> prepare_download(const std::string& directory, const std::string& name) {
  if (auto usable = usable_directory(directory); !usable) return usable.take_error();
  // Said now, before anything is fetched; the move at the end looks again.
  bool free = false;
  for (int copy = 0; copy <= kMostCopies && !free; ++copy) {
    struct stat st {};
    free = lstat(lx::sys::join_path(directory, copy_name(name, copy)).c_str(), &st) != 0 && errno == ENOENT;
  }
  if (!free) return no_free_name(directory, name);
  std::string staging = lx::sys::join_path(directory, std::string(kStagingPrefix) + "XXXXXX");
  if (!mkdtemp(staging.data())) return lx::Error{"cannot make a folder in " + directory + ": " + lx::sys::last_os_error()};
  return lx::sys::join_path(staging, name);
}

lx::Result<std::string> finish_download(const std::string& written) {
  std::string staging = parent_of(written), directory = parent_of(staging), name = base_of(written);
  lx::sys::UniqueFd staging_fd(::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  lx::sys::UniqueFd directory_fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!staging_fd || !directory_fd || !is_staging_dir(staging)) {
    discard_download(written);
    return lx::Error{"cannot open " + staging + ": " + lx::sys::last_os_error()};
  }
  lx::sys::UniqueFd file(::openat(staging_fd.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (!file || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    discard_download(written);
    return lx::Error{"the finished file " + written + " is not a regular file"};
  }
  // Whatever mode WebKit gave it: a download is never executable.
  if (fchmod(file.get(), 0666 & ~current_umask()) != 0) {
    std::string why = lx::sys::last_os_error();
    discard_download(written);
    return lx::Error{"cannot set the mode of " + written + ": " + why};
  }
  for (int copy = 0; copy <= kMostCopies; ++copy) {
    std::string candidate = copy_name(name, copy);
    if (move_without_replacing(staging_fd.get(), name, directory_fd.get(), candidate)) {
      discard_download(written);
      return lx::sys::join_path(directory, candidate);
    }
    if (errno != EEXIST) {
      std::string why = lx::sys::last_os_error();
      discard_download(written);
      return lx::Error{"cannot move the download into " + directory + ": " + why};
    }
  }
  discard_download(written);
  return no_free_name(directory, name);
}

void discard_download(const std::string& written) {
  if (written.empty()) return;
  std::string staging = parent_of(written);
  if (!is_staging_dir(staging)) return;
  lx::sys::UniqueFd fd(::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(fd.get()), closedir);
  if (!dir) return;
  fd.release();  // the stream has it now
  // WebKit leaves plain files here, the partial one and its backup; a link is removed, never followed.
  while (dirent* entry = readdir(dir.get())) {
    std::string_view n = entry->d_name;
    if (n == "." || n == "..") continue;
    unlinkat(dirfd(dir.get()), entry->d_name, 0);
  }
  rmdir(staging.c_str());
}

}  // namespace lumox
