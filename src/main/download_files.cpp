#include "main/download_files.h"

#include <fcntl.h>
#include <glib.h>

#include <cerrno>

#include "sys/env.h"
#include "sys/fs.h"
#include "sys/os_error.h"

namespace lumox {

namespace {

constexpr size_t kLongestName = 200;
constexpr int kMostCopies = 9999;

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

}  // namespace

std::string download_directory() {
  if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); dir && *dir == '/') return dir;
  if (auto home = lx::sys::env_raw("HOME"); home && !home->empty() && home->front() == '/') return *home;
  return g_get_home_dir();
}

std::string clean_download_name(std::string_view suggested) {
  size_t slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  for (char c : suggested) {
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

lx::Result<std::string> create_fresh_download(const std::string& directory, const std::string& name) {
  // Missing folders are the person's own: owner-only whatever the umask.
  if (auto made = lx::sys::create_dir_all(directory, 0700); !made) return made.take_error();
  auto [stem, extension] = split_extension(name);
  for (int copy = 0; copy <= kMostCopies; ++copy) {
    std::string candidate = copy == 0 ? name : stem + " (" + std::to_string(copy) + ")" + extension;
    std::string path = lx::sys::join_path(directory, candidate);
    // O_EXCL: a name that exists, as a file, a directory or a link, is never touched.
    lx::sys::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666));
    if (fd) return path;
    if (errno != EEXIST) return lx::Error{lx::sys::last_os_error()};
  }
  return lx::Error{"no free name for " + name};
}

}  // namespace lumox
