// Test entry for web-view tests: GTK is started only when tests run, not when they are listed.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!GTEST_FLAG_GET(list_tests) && !gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display: run the web-view tests under tools/test-env\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
