#include "main/installer_update.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "sys/base64.h"
#include "sys/env.h"
#include "sys/fs.h"
#include "sys/os_error.h"
#include "sys/spawn.h"
#include "sys/text.h"

namespace lumox {

namespace {

constexpr size_t kLongestInstallerName = 128;

// The directory is shared with every user of the machine, so every open here goes through
// open_regular: no symlink planted at the file's own path is followed, no FIFO blocks.

std::string_view file_name_of(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool ends_with_any(std::string_view s, std::initializer_list<std::string_view> suffixes) {
  return std::any_of(suffixes.begin(), suffixes.end(), [&](std::string_view x) { return s.ends_with(x); });
}

bool kept_in_name(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

// The download directory sits in a temporary directory that other users can write to: one
// that another user made first (or a symlink planted in its place) would let them swap the
// installer before it is started, so only a real directory of our own is used.
lx::Status check_own_directory(const std::string& dir) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return lx::Error{lx::sys::last_os_error()};
  if (S_ISLNK(st.st_mode)) return lx::Error{lx::sys::os_error_text(ELOOP)};
  if (!S_ISDIR(st.st_mode)) return lx::Error{lx::sys::os_error_text(ENOTDIR)};
  if (st.st_uid != ::geteuid()) return lx::Error{lx::sys::os_error_text(EACCES)};
  return lx::ok_status();
}

}  // namespace

std::string update_directory() {
  return lx::sys::join_path(lx::sys::temp_directory(), "lumox-update");
}

lx::Result<std::string> installer_file_name(std::string_view filename) {
  size_t sep = filename.find_last_of("/\\");
  std::string_view last = sep == std::string_view::npos ? filename : filename.substr(sep + 1);

  std::string name;
  for (char c : last)
    if (kept_in_name(c)) name += c;
  size_t first = name.find_first_not_of('.');
  if (first == std::string::npos) return lx::Error{"bad installer name"};
  name = name.substr(first, name.find_last_not_of('.') - first + 1);
  if (name.empty() || name.size() > kLongestInstallerName) return lx::Error{"bad installer name"};
  // The name is joined to a shared directory: it must stay one plain entry of it.
  if (name.find_first_of("/\\") != std::string::npos || name == "." || name == "..")
    return lx::Error{"bad installer name"};

  if (!ends_with_any(ascii_lower(name), {".exe", ".msi", ".appimage", ".deb"}))
    return lx::Error{"unsupported installer kind"};
  return name;
}

int32_t update_percent(uint64_t received, uint64_t total) {
  if (total == 0) return -1;
  double percent = std::round(static_cast<double>(received) / static_cast<double>(total) * 100.0);
  return static_cast<int32_t>(std::min(percent, 100.0));
}

std::string update_progress_payload(uint64_t received, uint64_t total, int32_t percent) {
  return "{\"received\":" + std::to_string(received) + ",\"total\":" + std::to_string(total) +
         ",\"percent\":" + std::to_string(percent) + "}";
}

lx::Result<std::string> begin_update(DownloadSlot& slot, std::string_view filename, uint64_t total) {
  auto name = installer_file_name(filename);
  if (!name) return name.take_error();

  std::string dir = update_directory();
  // Owner-only from the start: others must not be able to swap the installer in it.
  if (auto made = lx::sys::create_dir_all(dir, 0700); !made) return made.take_error();
  if (auto ours = check_own_directory(dir); !ours) return ours.take_error();
  std::string path = lx::sys::join_path(dir, *name);
  {
    auto fd = lx::sys::open_regular(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (!fd) return fd.take_error();
  }

  auto placed = slot.with([&](std::optional<Download>& download) { download = Download{path, total, 0}; });
  if (!placed) return placed.take_error();
  return lx::sys::to_utf8_lossy(path);
}

lx::Result<uint64_t> append_update_chunk(DownloadSlot& slot, std::string_view data, const ProgressSink& progress) {
  auto bytes = lx::sys::decode_base64(data);
  if (!bytes) return bytes.take_error();

  auto counts = slot.with([&](std::optional<Download>& download) -> lx::Result<std::pair<uint64_t, uint64_t>> {
    if (!download) return lx::Error{"no download in progress"};
    auto file = lx::sys::open_regular(download->path, O_WRONLY | O_APPEND);
    if (!file) return file.take_error();
    if (auto written = lx::sys::write_all(file->get(), *bytes); !written) return written.take_error();
    download->received += bytes->size();
    return std::pair{download->received, download->total};
  });
  if (!counts) return counts.take_error();

  auto [received, total] = *counts;
  if (progress) progress(received, total, update_percent(received, total));
  return received;
}

lx::Result<std::string> start_installer(DownloadSlot& slot) {
  auto copied = slot.with([](std::optional<Download>& download) -> lx::Result<Download> {
    if (!download) return lx::Error{"no download in progress"};
    return *download;
  });
  if (!copied) return copied.take_error();
  const Download& download = *copied;

  // Not following a symlink here either: what runs is the file this shell wrote.
  struct stat st {};
  if (::lstat(download.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0 ||
      static_cast<uint64_t>(st.st_size) != download.received)
    return lx::Error{"incomplete download"};
  if (download.total != 0 && download.total != download.received) return lx::Error{"size mismatch"};

  std::string kind = ascii_lower(file_name_of(download.path));
  std::vector<std::string> argv;
  if (ends_with_any(kind, {".exe", ".msi"})) {
    argv = {download.path, "/S", "/UPDATE", "/R"};
  } else if (kind.ends_with(".appimage")) {
    if (auto file = lx::sys::open_regular(download.path, O_RDONLY)) (void)::fchmod(file->get(), 0755);
    argv = {download.path};
  } else {
    argv = {"xdg-open", download.path};
  }

  lx::sys::SpawnOptions streams;
  streams.out = lx::sys::Stdio::Null;
  streams.err = lx::sys::Stdio::Null;
  auto child = lx::sys::spawn(argv, streams);
  if (!child) return lx::Error{"Failed to start installer: " + child.error()};
  lx::sys::reap_when_done(*child);
  return lx::sys::to_utf8_lossy(download.path);
}

}  // namespace lumox
