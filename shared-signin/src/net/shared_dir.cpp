#include "shared-signin/net/shared_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "sys/env.h"
#include "sys/fs.h"
#include "sys/os_error.h"

namespace lumox::signin {

namespace {

// The directory as lstat sees it: what makes it unfit, if anything.
lx::Status judge(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return lx::Error{"it is a symbolic link"};
  if (!S_ISDIR(st.st_mode)) return lx::Error{"it is not a directory"};
  if (st.st_uid != geteuid())
    return lx::Error{"it is owned by uid " + std::to_string(st.st_uid) + ", not by this user (uid " +
                     std::to_string(geteuid()) + ")"};
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return lx::Error{"it is writable by group or others"};
  return lx::ok_status();
}

std::string without_trailing_slashes(std::string d) {
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  return d;
}

// Of the directory itself: a trailing slash would make lstat follow a symbolic link.
lx::Status lstat_of(const std::string& dir, struct stat* st) {
  if (::lstat(without_trailing_slashes(dir).c_str(), st) != 0) return lx::Error{lx::sys::last_os_error()};
  return lx::ok_status();
}

std::string parent_of(const std::string& dir) {
  std::string d = without_trailing_slashes(dir);
  auto slash = d.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : d.substr(0, slash);
}

}  // namespace

lx::Result<lx::sys::UniqueFd> open_shared_dir(const std::string& dir) {
  const std::string path = without_trailing_slashes(dir);
  lx::sys::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    const int err = errno;
    // A link or a file there is said as such; anything else by the OS error.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0)
      if (auto fit = judge(st); !fit) return fit.take_error();
    return lx::Error{lx::sys::os_error_text(err)};
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return lx::Error{lx::sys::last_os_error()};
  if (auto fit = judge(st); !fit) return fit.take_error();
  return fd;
}

lx::Status check_shared_dir(const std::string& dir) {
  auto opened = open_shared_dir(dir);
  if (!opened) return opened.take_error();
  return lx::ok_status();
}

lx::Result<lx::sys::UniqueFd> prepare_shared_dir(const std::string& dir) {
  if (dir.empty()) return lx::Error{lx::sys::os_error_text(ENOENT)};
  // Made private from the start: a directory that is briefly open to others could be filled.
  bool made = ::mkdir(dir.c_str(), 0700) == 0;
  if (!made && errno == ENOENT) {
    if (auto parent = parent_of(dir); !parent.empty()) {
      if (auto parents = lx::sys::create_dir_all(parent, 0700); !parents) return parents.take_error();
    }
    made = ::mkdir(dir.c_str(), 0700) == 0;
  }
  struct stat seen {};
  if (auto got = lstat_of(dir, &seen); !got) return got.take_error();
  // A path ending in "/" names what it resolves to; a file there is reported as mkdir -p would.
  if (!S_ISDIR(seen.st_mode) && !S_ISLNK(seen.st_mode)) return lx::Error{lx::sys::os_error_text(EEXIST)};
  if (auto fit = judge(seen); !fit) return fit.take_error();
  auto opened = open_shared_dir(dir);
  if (!opened) return opened;
  // Ours, as the open handle shows: group and others may read nothing in it either, and one
  // made just now has 0700 even when the umask took the owner's bits. Changed through the
  // handle, so nothing swapped in at the path since the check is changed.
  struct stat st {};
  if (::fstat(opened->get(), &st) == 0 && (made || (st.st_mode & 0077)) && (st.st_mode & 07777) != 0700)
    (void)::fchmod(opened->get(), 0700);
  return opened;
}

std::string unusable_dir_text(const std::string& dir, const std::string& reason) {
  return "the shared directory " + dir + " cannot be used: " + reason;
}

uint32_t home_hash(std::string_view bytes) {
  uint32_t h = 0x84222325u;
  for (char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x1b3u;
  }
  return h;
}

std::string shared_signin_dir() {
  if (auto dir = lx::sys::env_raw("LUMOX_SIGNIN_DIR"); dir && !dir->empty()) return *dir;

  std::string base;
  if (auto run = lx::sys::env_raw("XDG_RUNTIME_DIR"); run && !run->empty()) {
    base = *run;
  } else {
    base = lx::sys::temp_directory();
  }

  auto home = lx::sys::env_utf8("HOME");
  uint32_t h = home_hash(home ? std::string_view(*home) : std::string_view());
  char name[32];
  std::snprintf(name, sizeof name, "lumox-signin-%08x", h);
  return lx::sys::join_path(base, name);
}

}  // namespace lumox::signin
