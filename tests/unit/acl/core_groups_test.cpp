// The registered core groups, reached through a page call.
#include "webapp/core_groups.h"

#include <gtest/gtest.h>

namespace {

using namespace lx::webapp;

// Keeps each reply in a list, so a test can tell one answer from none or from two.
struct RecordingResponder : Responder {
  std::vector<Reply> replies;
  void send(Reply r) override { replies.push_back(std::move(r)); }
};

TEST(CoreGroups, RegisteredInOrderWithoutTray) {
  std::vector<std::string> names;
  for (const auto& g : core_groups()) names.emplace_back(g.name);
  // Compares the whole list, so a moved or added group fails here too.
  EXPECT_EQ(names, (std::vector<std::string>{"path", "event", "window", "webview", "app", "resources", "image", "menu"}));
}

TEST(CoreGroups, UnservedCommandsAnswerNotFound) {
  // There are two levels of refusal: an unknown group is reported as a missing plugin, a known
  // group with an unknown command names just the command.
  struct Case {
    const char* key;
    const char* want;
  } cases[] = {
      {"plugin:tray|new", "plugin tray not found"},
      {"plugin:tray|set_icon", "plugin tray not found"},
      {"plugin:window|activity_name", "Command activity_name not found"},
      {"plugin:window|scene_identifier", "Command scene_identifier not found"},
      {"plugin:webview|internal_toggle_devtools", "Command internal_toggle_devtools not found"},
      {"plugin:app|register_listener", "Command register_listener not found"},
      {"plugin:app|remove_listener", "Command remove_listener not found"},
  };
  for (const auto& c : cases) {
    auto responder = std::make_shared<RecordingResponder>();
    // A refusal needs no window, so a null handle will do. The test keeps its own pointer to the
    // responder to read the replies afterwards.
    Invoke call(c.key, lx::json::Body{lx::json::Json::object()}, WindowHandle(nullptr), responder);
    route_core_command(call);
    // Must stop the test on a wrong count, because the next lines index the first reply.
    ASSERT_EQ(responder->replies.size(), 1u) << c.key;
    ASSERT_FALSE(responder->replies[0].ok()) << c.key;
    EXPECT_EQ(responder->replies[0].error(), c.want) << c.key;
  }
}

}  // namespace
