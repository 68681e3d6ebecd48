// The panel's speech messages through the whole road: bridge, page API, invoke handler, the
// shell's speech commands and stand-in `which` / `spd-say` that record their argv.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness/app_run.h"
#include "main/bridge_script.h"
#include "main/commands.h"

namespace webview_test {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Writes one argument per line and then an end marker, so a run with the single argument -C leaves
// the lines "-C" and "--end--". The script has to set $log before this part. The second printf
// needs its own "--" because its format starts with dashes.
constexpr const char* kRecord =
    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >>\"$log\"; printf -- '--end--\\n' >>\"$log\"\n";

// The temporary stream is closed at the end of its statement, so the script is complete on disk
// before it becomes executable.
void write_script(const fs::path& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all);
}

// Starts with one open record, and each end marker opens the next, so the last one is either empty
// or unfinished and is dropped. A missing log gives an empty list, which lets a caller poll before
// the tool has run.
std::vector<Args> read_records(const fs::path& log) {
  std::ifstream in(log);
  std::vector<Args> records(1);
  for (std::string line; std::getline(in, line);) {
    if (line == "--end--") records.emplace_back();
    else records.back().push_back(line);
  }
  records.pop_back();
  return records;
}

TEST(ShellSpeech, PanelMessagesDriveTheSpeechTool) {
  const char* tmp = getenv("TMPDIR");
  std::string dir_text = std::string(tmp && *tmp ? tmp : "/tmp") + "/lx-shell-speech.XXXXXX";
  // mkdtemp replaces the X characters inside dir_text itself, so the path and the scripts' log
  // names must be built after this call.
  ASSERT_NE(mkdtemp(dir_text.data()), nullptr);
  const fs::path dir = dir_text;
  write_script(dir / "which", "log=" + dir_text + "/which.log\n" + kRecord + "exit 0\n");
  write_script(dir / "spd-say", "log=" + dir_text + "/spd-say.log\n" + kRecord);
  const std::string saved_path = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (dir_text + ":" + saved_path).c_str(), 1);

  Harness h;
  struct Command {
    const char* name;
    lx::webapp::Reply (*run)(lx::webapp::Invoke&);
  };
  for (Command c : {Command{"tts_available", lumox::tts_available}, Command{"tts_speak", lumox::tts_speak},
                    Command{"tts_stop", lumox::tts_stop}}) {
    // The function pointer is copied into the lambda because c ends with its loop pass, while the
    // handler runs later.
    h.commands[c.name] = [run = c.run](lx::webapp::Invoke& call) {
      call.reply(run(call));
      return true;
    };
  }
  h.setup = [](AppHandle& app) {
    lx::webapp::WindowConfig c;
    c.label = "main";
    c.url = {lx::webapp::WindowUrl::Kind::Asset, "index.html"};
    // The panel address is set in the same script ahead of the bridge's code, so it is already
    // defined when that code starts.
    c.init_scripts.push_back("window.__LX_PANEL_URL=\"https://app.lumox.example/app/task-league\";\n" +
                             std::string(lumox::bridge_script));
    auto w = app.build_window(c);
    return w ? lx::ok_status() : w.take_error();
  };
  std::string script = R"JS(
    const pongs = [];
    window.addEventListener('message', e => { if (e.data && e.data.type === 'lumox.tts.pong') pongs.push(e.data); });
    await report('desktop', window.__LUMOX_DESKTOP__ === true);
    window.postMessage({ type: 'lumox.tts.ping' }, '*');
    await waitFor(() => pongs.length > 0);
    await report('pong', pongs[0]);
    window.postMessage({ type: 'lumox.tts.speak', text: '  -hello  ', lang: 'en-US', rate: 1.5 }, '*');
    window.postMessage({ type: 'lumox.tts.stop' }, '*');
    // Page calls are handled in order: once this answers, the bridge's calls have been handled.
    await new Promise(r => setTimeout(r, 50));
    await report('available', await invoke('tts_available', {}));
    await done();
  )JS";
  int rc = h.run(make_context({{"/index.html", page(script)}},
                              local_grants({"report", "done", "tts_available", "tts_speak", "tts_stop"})));
  // Restored before the first assertion on the run, because a failing ASSERT leaves the test at
  // once.
  setenv("PATH", saved_path.c_str(), 1);
  ASSERT_EQ(rc, 0);

  EXPECT_EQ(h.reports["desktop"], true);
  EXPECT_EQ(h.reports["pong"], Json({{"type", "lumox.tts.pong"}}));
  EXPECT_EQ(h.reports["available"], true);
  // One call is the page's own invoke, so the other one comes from the bridge.
  EXPECT_EQ(h.calls["tts_available"], 2);
  EXPECT_EQ(h.calls["tts_speak"], 1);
  EXPECT_EQ(h.calls["tts_stop"], 1);
  // The availability answer is kept: the page's own second question runs nothing.
  EXPECT_EQ(read_records(dir / "which.log").size(), 3u);
  // The speaking run is not waited for, so the stop's cancel may record itself first.
  std::vector<Args> runs;
  // Waits up to 500 times 10 ms, about five seconds, for three complete records, since the speech
  // tool may still be writing after the app has ended.
  for (int i = 0; i < 500 && runs.size() < 3; ++i) {
    runs = read_records(dir / "spd-say.log");
    if (runs.size() < 3) usleep(10'000);
  }
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], (Args{"-C"}));
  // The first record is the cancel made ahead of speaking, so its place is fixed. The other two
  // may come in either order, and sorting puts "-C" before "-r" because C has the lower character
  // code.
  std::sort(runs.begin() + 1, runs.end());
  EXPECT_EQ(runs[1], (Args{"-C"}));
  // The text loses its outer spaces, en-US becomes en and rate 1.5 becomes 50. The "--" keeps
  // "-hello" from being read as an option.
  EXPECT_EQ(runs[2], (Args{"-r", "50", "-l", "en", "--", "-hello"}));
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace webview_test
