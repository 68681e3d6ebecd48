// The one entry of every web-view test program.
//
// - When lumox_open_app_window starts the program again, it comes here with the address as its
//   one argument: it records its arguments and ends instead of running the tests.
// - Each test process keeps its website data and base directories in a directory of its own, so
//   tests may run in parallel.
// - GTK is started only when tests run, not when they are listed.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

int record_start(int argc, char** argv) {
  const char* dir = std::getenv("LX_TEST_RECORD_DIR");
  std::string path = std::string(dir ? dir : "/tmp") + "/open-app-window.log";
  std::FILE* f = std::fopen(path.c_str(), "a");
  if (!f) return 1;
  for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
  std::fputs("--end--\n", f);
  std::fclose(f);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]).rfind("--gtest", 0) != 0) return record_start(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  const char* tmp = getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/lx-webview-test.XXXXXX";
  if (!mkdtemp(dir.data())) return 2;
  setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  if (!getenv("GSETTINGS_BACKEND")) setenv("GSETTINGS_BACKEND", "memory", 1);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display: run the web-view tests under tools/test-env\n");
    return 1;
  }
  int rc = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return rc;
}
