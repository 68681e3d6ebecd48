// Test entry. When lumox_open_app_window starts this program again, it comes here with the
// address as its one argument: it records its arguments and ends instead of running the tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
