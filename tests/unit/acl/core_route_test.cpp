// How a "plugin:" key finds its group and command.
#include "webapp/core_groups.h"

#include <gtest/gtest.h>

namespace {

using namespace lx::webapp;

// The group runs from after "plugin:" to the first bar and the command from there to the next bar,
// so "plugin:window|title|extra" loses "extra". A missing part comes back empty and is no failure
// at this stage.
TEST(CoreRoute, Split) {
  struct Case {
    const char* key;
    const char* group;
    const char* command;
  } cases[] = {
      {"plugin:window|title", "window", "title"},
      {"plugin:window|title|extra", "window", "title"},
      {"plugin:tray|new", "tray", "new"},
      {"plugin:window", "window", ""},
      {"plugin:|x", "", "x"},
  };
  for (const auto& c : cases) {
    auto n = split_core_command(c.key);
    EXPECT_EQ(n.group, c.group) << c.key;
    EXPECT_EQ(n.command, c.command) << c.key;
  }
}

TEST(CoreRoute, Find) {
  auto noop = [](Invoke&) {};
  // A small table of its own keeps these cases independent of the registered groups. Only the
  // lookup is tested; the handlers are not run.
  const std::vector<CoreGroup> groups = {
      {"path", {{"join", noop}}},
      {"window", {{"title", noop}, {"inner_size", noop}}},
  };
  struct Case {
    const char* key;
    const char* want;  // the command's name, or the rejection
  } cases[] = {
      {"plugin:window|title", "title"},
      {"plugin:window|inner_size|x", "inner_size"},
      {"plugin:path|join", "join"},
      {"plugin:tray|new", "plugin tray not found"},
      {"plugin:window|activity_name", "Command activity_name not found"},
      {"plugin:Window|title", "plugin Window not found"},
      {"plugin:window|Title", "Command Title not found"},
      {"plugin:window", "Command  not found"},
  };
  for (const auto& c : cases) {
    auto r = find_core_command(groups, c.key);
    // One column serves both outcomes: the name of the command found, or the error text.
    // "plugin:window" has an empty command, hence the two spaces in "Command  not found".
    EXPECT_EQ(r.ok() ? std::string(r.value()->name) : r.error(), c.want) << c.key;
  }
}

}  // namespace
