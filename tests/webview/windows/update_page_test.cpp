// The update road from a real page: progress events to its listener, then the installer and the
// shell's own exit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell_app.h"

namespace {

using namespace webview_test;

// A file that is missing or cannot be opened reads as an empty string, so an installer that never
// ran shows up below as a plain text mismatch.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(UpdateFromPage, ProgressEventsThenInstallerThenExit) {
  const char* records = std::getenv("LX_TEST_RECORD_DIR");
  ASSERT_NE(records, nullptr) << "run under tools/test-env (stand-in xdg-open on PATH)";
  const auto xdg_log = std::filesystem::path(records) / "xdg-open.log";
  // The log is compared whole at the end, so a record left by an earlier run has to go first.
  std::filesystem::remove(xdg_log);

  // Both are filled in by the drive function through its reference capture and read after run_app
  // has returned.
  std::string installed;
  std::chrono::steady_clock::time_point replied;
  RunOptions options;
  options.exit_after_drive = false;  // the install ends the application by itself
  options.limit = 30s;
  int code = run_app(
      asset_window("main"),
      [&](AppHandle app) {
        auto main = app.get_window("main");
        ASSERT_TRUE(main);
        // The update commands answer pages on the panel's host over https only.
        ASSERT_TRUE(show_page_at(*main, "https://app.lumox.example/app/task-league"));

        // The listener has to be in place before the first chunk is sent, or its progress event
        // would be missed. Payloads are kept as JSON text, so the later comparison also fixes the
        // order of their keys.
        auto listened = run_js(*main,
                               "window.__progress = [];"
                               "await window.__LX_SHELL__.event.listen('lumox://update-progress',"
                               "  (e) => window.__progress.push(JSON.stringify(e.payload)));"
                               "return true;");
        ASSERT_TRUE(listened.ok()) << listened.error();

        auto begun = invoke_from_page(*main, "lumox_update_begin",
                                      {{"filename", "C:\\Downloads\\Lumox Setup (2).deb"}, {"total", 3}});
        ASSERT_TRUE(begun.ok()) << begun.error();
        ASSERT_TRUE(begun->is_string());
        // The directory part and the characters outside the plain name are dropped:
        // "C:\Downloads\Lumox Setup (2).deb" becomes "LumoxSetup2.deb".
        EXPECT_TRUE(begun->get<std::string>().ends_with("/lumox-update/LumoxSetup2.deb")) << *begun;

        // "-" is outside the standard base64 alphabet. The next chunk still reports 1 byte, which
        // shows that the refused one added nothing to the count.
        auto bad = invoke_from_page(*main, "lumox_update_chunk", {{"data", "YQ-="}});
        EXPECT_EQ(bad.ok() ? "<ok>" : bad.error(), "bad base64");
        auto first = invoke_from_page(*main, "lumox_update_chunk", {{"data", "YQ=="}});
        ASSERT_TRUE(first.ok()) << first.error();
        EXPECT_EQ(*first, 1);
        // The reply is the running total: "YQ==" is 1 byte and "YmM=" is 2 more, giving 3. The
        // trailing newline is tolerated.
        auto second = invoke_from_page(*main, "lumox_update_chunk", {{"data", "YmM=\n"}});
        ASSERT_TRUE(second.ok()) << second.error();
        EXPECT_EQ(*second, 3);

        // Events reach the page separately from the command replies, so the script polls up to 250
        // times at 20 ms, about 5 seconds. One byte of 3 is reported as 33 percent, rounded down.
        auto events = run_js(*main,
                             "for (let i = 0; i < 250 && window.__progress.length < 2; ++i)"
                             "  await new Promise((r) => setTimeout(r, 20));"
                             "return window.__progress;");
        ASSERT_TRUE(events.ok()) << events.error();
        EXPECT_EQ(*events, Json::array({R"({"received":1,"total":3,"percent":33})",
                                        R"({"received":3,"total":3,"percent":100})"}));

        auto install = invoke_from_page(*main, "lumox_update_install", Json::object());
        replied = std::chrono::steady_clock::now();
        ASSERT_TRUE(install.ok()) << install.error();
        installed = install->get<std::string>();
      },
      options);
  auto ended = std::chrono::steady_clock::now();
  EXPECT_EQ(code, 0);
  // A failed ASSERT inside the drive function leaves just that function, so an empty path here
  // means the install step was not completed.
  ASSERT_FALSE(installed.empty());
  EXPECT_EQ(read_file(xdg_log), installed + "\n--end--\n");
  // The shell gives the installer its head start before it exits.
  auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(ended - replied);
  EXPECT_GE(waited.count(), 700) << waited.count();
  EXPECT_LE(waited.count(), 5000) << waited.count();
}

}  // namespace
