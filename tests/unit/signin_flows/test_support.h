// Small helpers of the sign-in flow tests: a temporary directory, standard error caught into a
// file, the sign-in log lines in it, and a stand-in web view that records what it was asked.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "signin/page_view.h"

namespace lx_test {

class TempDir {
 public:
  TempDir() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/lx-signin-flows-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) path_ = buf.data();
  }
  ~TempDir() {
    if (path_.empty()) return;
    std::error_code ec;
    // A test may have taken the write permission away.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Standard error goes to a file from construction until text() or destruction.
class CaptureStderr {
 public:
  CaptureStderr() {
    fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    int fd = open(dir_.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~CaptureStderr() { restore(); }
  CaptureStderr(const CaptureStderr&) = delete;
  CaptureStderr& operator=(const CaptureStderr&) = delete;

  // Everything written so far; standard error is put back.
  std::string text() {
    restore();
    return read_file(dir_.file("stderr"));
  }
  // Only the sign-in log lines, each without its line feed.
  std::vector<std::string> signin_lines() {
    std::vector<std::string> lines;
    std::istringstream in(text());
    for (std::string line; std::getline(in, line);)
      if (line.rfind("[lumox-signin] ", 0) == 0) lines.push_back(line);
    return lines;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  TempDir dir_;
  int saved_ = -1;
};

inline std::string log_line(const std::string& message) { return "[lumox-signin] " + message; }

// A web view that records the requests it was given; its page can be taken away.
class FakeView final : public lumox::PageView {
 public:
  std::atomic<bool> gone{false};
  std::atomic<bool> navigate_fails{false};
  mutable std::atomic<int> url_reads{0};

  lx::Result<std::string> url() const override {
    ++url_reads;
    if (gone) return lx::Error{"the web view is gone"};
    std::lock_guard lock(m_);
    return current_;
  }
  lx::Status clear_all_browsing_data() const override {
    std::lock_guard lock(m_);
    actions_.push_back("clear");
    return gone ? lx::Status(lx::Error{"gone"}) : lx::ok_status();
  }
  lx::Status navigate(std::string url) const override {
    std::lock_guard lock(m_);
    actions_.push_back("navigate " + url);
    if (gone || navigate_fails) return lx::Error{"not handed over"};
    current_ = std::move(url);
    return lx::ok_status();
  }
  std::vector<std::string> actions() const {
    std::lock_guard lock(m_);
    return actions_;
  }

 private:
  mutable std::mutex m_;
  mutable std::string current_ = "https://app.lumox.example/app/task-league";
  mutable std::vector<std::string> actions_;
};

}  // namespace lx_test
