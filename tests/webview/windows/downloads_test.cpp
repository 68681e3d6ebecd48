// Downloads in real web views, decided by the shell's download policy: only trusted pages and
// addresses, saved under fresh names in the user's download directory, one log line each.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "shell_app.h"

namespace {

using namespace webview_test;
namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string and not as an error. That lets the tests
// poll for a download that does not exist yet, as long as the text they wait for is not empty.
std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A set makes the comparison independent of the order in which the directory is listed. The
// directory must exist, because the iterator throws when it cannot open it.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// A download directory of this test's own, named by XDG user dirs (read once, at first use), and
// standard error copied to a file so that the decisions can be read back.
class Downloads : public ::testing::Test {
 protected:
  // dir_ is named in the config but not created here: one test checks that refused downloads leave
  // it absent, and another puts a plain file in its place. The environment is set before a test
  // starts the app, so the first lookup already sees this config.
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/lx-downloads-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    dir_ = root_ / "Fetched";
    fs::create_directories(root_ / "config");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // anything reads it.
    std::ofstream(root_ / "config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << dir_.string() << "\"\n";
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    log_path_ = root_ / "stderr.log";
    saved_stderr_ = dup(2);
    int log = open(log_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(log, 0);
    // Descriptor 2 itself is redirected, so output from C code and libraries lands in the log as
    // well as that of std::cerr. `log` can be closed afterwards because 2 now refers to the same
    // open file.
    dup2(log, 2);
    close(log);
  }
  // This also runs when SetUp stopped at a failed assertion. saved_stderr_ is still -1 if that
  // happened before the dup, and standard error is then left alone.
  void TearDown() override {
    if (saved_stderr_ >= 0) {
      dup2(saved_stderr_, 2);
      close(saved_stderr_);
    }
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // The log is read afresh on each call, so the result can be polled while the app runs. Lines
  // without the prefix are other output on standard error and are skipped; the rest keep the order
  // in which they were written.
  std::vector<std::string> decisions() const {
    std::vector<std::string> lines;
    std::istringstream in(read_file(log_path_));
    for (std::string line; std::getline(in, line);)
      if (line.starts_with("download: ")) lines.push_back(line);
    return lines;
  }

  fs::path root_, dir_, log_path_;
  int saved_stderr_ = -1;
};

// The page saves `text` as `name` through a link with the download attribute.
std::string save_link(const std::string& href_js, const std::string& name) {
  // href_js is a JavaScript expression, so a literal address must bring its own quotes, as in
  // "'data:text/plain,x'". The name is plain text: dump() quotes and escapes it, so a backslash in
  // it reaches the page as a backslash.
  return "const a = document.createElement('a'); a.href = " + href_js + "; a.download = " + Json(name).dump() +
         "; document.body.appendChild(a); a.click(); return true;";
}
std::string save_blob(const std::string& text, const std::string& name) {
  // Dumping the text as JSON keeps line breaks and quotes inside the JavaScript literal, which the
  // two-line shell script in a test below relies on.
  return save_link("URL.createObjectURL(new Blob([" + Json(text).dump() + "]))", name);
}

// The page itself saves what `script` says as it loads, with no gesture of the person's, as if
// served from `address`.
bool show_saving_page(const WindowHandle& window, const std::string& address, const std::string& script) {
  std::string html = "<!doctype html><html><body><script>function save(href, name) {"
                     " const a = document.createElement('a'); a.href = href; a.download = name;"
                     " document.body.appendChild(a); a.click(); }\n" +
                     script + "</script></body></html>";
  auto started = on_native(window, [html, address](GtkWindow*, WebKitWebView* view) {
    // Nothing is fetched from `address`: the HTML is given directly, and the address serves as its
    // base, so the page counts as coming from there.
    webkit_web_view_load_html(view, html.c_str(), address.c_str());
    return true;
  });
  return started && wait_for_page(window, address);
}

// 0111 covers the execute bits of owner, group and others. A file that cannot be examined gives
// false, so a missing file fails the check too.
bool mode_has_no_execute(const fs::path& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 && (st.st_mode & 0111) == 0;
}

TEST_F(Downloads, TrustedPagesSaveUnderFreshNamesAndNothingIsReplaced) {
  fs::create_directories(dir_);
  std::ofstream(dir_ / "report.pdf") << "the user's own report";
  int code = run_app(asset_window("main"), [&](AppHandle app) {
    auto main = app.get_window("main");
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_for_page(*main, "lumox-asset:"));
    // The embedded page may save what it made.
    ASSERT_TRUE(run_js(*main, save_blob("from the embedded page", "embedded.txt")).ok());
    EXPECT_TRUE(eventually([&] { return read_file(dir_ / "embedded.txt") == "from the embedded page"; }, 10s));

    ASSERT_TRUE(show_page_at(*main, "https://app.lumox.example/app/task-league"));
    ASSERT_TRUE(run_js(*main, save_blob("first", "report.pdf")).ok());
    EXPECT_TRUE(eventually([&] { return read_file(dir_ / "report (1).pdf") == "first"; }, 10s));
    // The first save is already on disk at this point, so the numbering is predictable: report.pdf
    // is the user's, report (1).pdf holds "first", and "second" must move on to report (2).pdf.
    ASSERT_TRUE(run_js(*main, save_blob("second", "report.pdf")).ok());
    EXPECT_TRUE(eventually([&] { return read_file(dir_ / "report (2).pdf") == "second"; }, 10s));
    // The name asked for is `..\.profile`. Neither the step to the parent directory nor the
    // leading dot may survive, which leaves `profile` inside the download directory.
    ASSERT_TRUE(run_js(*main, save_link("'data:text/plain,hidden'", "..\\.profile")).ok());
    EXPECT_TRUE(eventually([&] { return read_file(dir_ / "profile") == "hidden"; }, 10s)) << [&] {
      std::string all;
      for (const auto& n : names_in(dir_)) all += "[" + n + "] ";
      return all;
    }();
    // Name and content must arrive unchanged, even though the file is a script. The mode check
    // after the run shows that it was saved without execute permission.
    ASSERT_TRUE(run_js(*main, save_blob("#!/bin/sh\necho run\n", "invoice.pdf.desktop")).ok());
    EXPECT_TRUE(eventually([&] { return read_file(dir_ / "invoice.pdf.desktop") == "#!/bin/sh\necho run\n"; }, 10s));
  });
  EXPECT_EQ(code, 0);

  EXPECT_EQ(read_file(dir_ / "report.pdf"), "the user's own report");
  // Comparing the whole set also catches stray files, such as a partial download left behind.
  EXPECT_EQ(names_in(dir_), (std::set<std::string>{"report.pdf", "report (1).pdf", "report (2).pdf", "embedded.txt",
                                                    "profile", "invoice.pdf.desktop"}));
  for (const auto& name : names_in(dir_)) EXPECT_TRUE(mode_has_no_execute(dir_ / name)) << name;
  auto lines = decisions();
  // One line for each save: embedded.txt, the two reports, profile and invoice.pdf.desktop.
  EXPECT_EQ(lines.size(), 5u);
  for (const auto& line : lines) EXPECT_TRUE(line.starts_with("download: saving ")) << line;
}

// Each request waits for its log line before the next one starts, so lines[0] to lines[4] match
// the five requests in order. The test never creates dir_, so finding it afterwards would mean
// that a refusal had touched the disk.
TEST_F(Downloads, EverythingElseIsCancelledBeforeTouchingTheDisk) {
  int code = run_app(asset_window("main"), [&](AppHandle app) {
    auto main = app.get_window("main");
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_for_page(*main, "lumox-asset:"));
    auto download_uri = [&](const char* uri) {
      return on_native(*main, [uri](GtkWindow*, WebKitWebView* view) {
        // The call returns a reference that belongs to the caller, so it is dropped at once. The
        // outcome is read from the log and not from this object.
        g_object_unref(webkit_web_view_download_uri(view, uri));
        return true;
      });
    };
    // The embedded page may not fetch from elsewhere.
    ASSERT_TRUE(download_uri("https://files.example/tool.AppImage"));
    EXPECT_TRUE(eventually([&] { return decisions().size() == 1; }));

    // The panel page may not either: the address is on no trusted origin.
    ASSERT_TRUE(show_page_at(*main, "https://app.lumox.example/app/task-league"));
    // The query and the fragment are there to be cut off: the line expected in the log ends at
    // x.pdf.
    ASSERT_TRUE(download_uri("https://files.example/x.pdf?token=SECRET#frag"));
    EXPECT_TRUE(eventually([&] { return decisions().size() == 2; }));

    // A foreign page, navigated to in the main window: neither its own blobs nor the
    // platform's files.
    ASSERT_TRUE(show_page_at(*main, "https://evil.example/"));
    ASSERT_TRUE(run_js(*main, save_blob("mine", "tax-return-2025.pdf")).ok());
    EXPECT_TRUE(eventually([&] { return decisions().size() == 3; }));
    // The reverse of the case before it: this address is on the platform's own origin, but the
    // page asking is not, and that alone must be enough for a refusal.
    ASSERT_TRUE(download_uri("https://app.lumox.example/files/report.pdf"));
    EXPECT_TRUE(eventually([&] { return decisions().size() == 4; }));
    ASSERT_TRUE(run_js(*main, save_link("'data:text/plain,x'", "launcher.desktop")).ok());
    EXPECT_TRUE(eventually([&] { return decisions().size() == 5; }));
  });
  EXPECT_EQ(code, 0);

  EXPECT_FALSE(fs::exists(dir_)) << "a refused download made the download directory";
  auto lines = decisions();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "download: refused https://files.example/tool.AppImage from lumox-asset://localhost/index.html");
  EXPECT_EQ(lines[1], "download: refused https://files.example/x.pdf from https://app.lumox.example/app/task-league");
  // A blob address ends in an identifier made up at run time, so only the part up to the origin
  // can be compared.
  EXPECT_TRUE(lines[2].starts_with("download: refused blob:https://evil.example/")) << lines[2];
  EXPECT_EQ(lines[3], "download: refused https://app.lumox.example/files/report.pdf from https://evil.example/");
  // For a data: address only the scheme is logged, without the content that follows it.
  EXPECT_EQ(lines[4], "download: refused data: from https://evil.example/");
  for (const auto& line : lines) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
}

TEST_F(Downloads, WithoutAGestureOnlyTheFirstDownloadOfAPageLoadGoesAhead) {
  const std::string panel = "https://app.lumox.example/app/task-league";
  // Each call reads the log again, so it can be polled. Adding the bool adds 1 for a line that
  // starts with the prefix and 0 for any other.
  auto count = [&](const std::string& prefix) {
    size_t n = 0;
    for (const auto& line : decisions()) n += line.starts_with(prefix);
    return n;
  };
  int code = run_app(asset_window("main"), [&](AppHandle app) {
    auto main = app.get_window("main");
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_for_page(*main, "lumox-asset:"));
    // The page saves at 0, 300 and 600 ms without a gesture. The first must go ahead and the other
    // two must be refused, one as a data: and one as a blob: address, so the log can tell them
    // apart.
    ASSERT_TRUE(show_saving_page(*main, panel,
                                 "save('data:text/plain,first', 'first.txt');"
                                 // One navigation at a time: a later one in the same turn replaces it.
                                 "setTimeout(() => save('data:text/plain,second', 'second.txt'), 300);"
                                 "setTimeout(() => save(URL.createObjectURL(new Blob(['third'])), 'third.txt'), 600);"));
    EXPECT_TRUE(eventually([&] { return read_file(dir_ / "first.txt") == "first"; }, 10s));
    EXPECT_TRUE(eventually([&] { return count("download: refused ") == 2; }, 10s)) << [&] {
      std::string all;
      for (const auto& line : decisions()) all += line + "\n";
      return all;
    }();
    // The next page load may start one again.
    ASSERT_TRUE(show_saving_page(*main, panel, "save('data:text/plain,again', 'again.txt');"));
    // The address is the same as before and only the load is new, so this file shows that the
    // allowance comes back with the load and is not used up for the address.
    EXPECT_TRUE(eventually([&] { return read_file(dir_ / "again.txt") == "again"; }, 10s));
    EXPECT_TRUE(eventually([&] { return count("download: saving ") == 2; }, 10s));
  });
  EXPECT_EQ(code, 0);

  EXPECT_EQ(names_in(dir_), (std::set<std::string>{"first.txt", "again.txt"}));
  auto lines = decisions();
  std::string from = " from " + panel;
  EXPECT_EQ(count("download: refused data:" + from), 1u) << "the second download";
  EXPECT_EQ(count("download: refused blob:https://app.lumox.example/"), 1u) << "the third download";
  // The line names the full target path after " as ", so this also checks that the file went into
  // the configured directory.
  EXPECT_EQ(count("download: saving data:" + from + " as " + (dir_ / "first.txt").string()), 1u);
  for (const auto& line : lines) EXPECT_FALSE(line.starts_with("download: failed ")) << line;
}

TEST_F(Downloads, ADownloadFolderThatIsAFileIsSaidPlainly) {
  // With a regular file at this path the download directory cannot be created, so the save has to
  // fail after the page and the address have been accepted.
  std::ofstream(dir_) << "a file where the folder should be";
  int code = run_app(asset_window("main"), [&](AppHandle app) {
    auto main = app.get_window("main");
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_for_page(*main, "lumox-asset:"));
    ASSERT_TRUE(show_page_at(*main, "https://app.lumox.example/app/task-league"));
    ASSERT_TRUE(run_js(*main, save_link("'data:text/plain,x'", "notes.txt")).ok());
    EXPECT_TRUE(eventually([&] { return decisions().size() == 1; }, 10s));
  });
  EXPECT_EQ(code, 0);
  auto lines = decisions();
  ASSERT_EQ(lines.size(), 1u);
  // The double colon is right: the first belongs to the address, logged as "data:", and the second
  // separates it from the reason.
  EXPECT_EQ(lines[0], "download: cancelled data:: the download folder " + dir_.string() + " is a file, not a folder");
  EXPECT_EQ(read_file(dir_), "a file where the folder should be");
}

}  // namespace
