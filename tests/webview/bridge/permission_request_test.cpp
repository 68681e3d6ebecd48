// The permission handler deciding real requests that pages raise in a web view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/media_permissions.h"
#include "harness/web_view.h"

namespace {

using webview_test::Json;
using webview_test::TestWebView;

constexpr const char* kPage = "<!doctype html><html><body><p>page</p></body></html>";

// Any error other than PERMISSION_DENIED counts as "allowed". A machine with no position source
// may run into the 3000 ms timeout, and that still means the permission itself was granted.
constexpr const char* kAskForPosition = R"js(
return await new Promise(resolve => navigator.geolocation.getCurrentPosition(
    () => resolve("position"), e => resolve(e.code === e.PERMISSION_DENIED ? "denied" : "allowed"),
    { timeout: 3000 }));
)js";
// The tracks are stopped at once so that no capture outlives the question. An error other than
// NotAllowedError comes back as "error " plus its name, which matches neither expected answer and
// shows up in the failed comparison.
constexpr const char* kAskForMicrophone = R"js(
try {
  const stream = await navigator.mediaDevices.getUserMedia({ audio: true });
  stream.getTracks().forEach(t => t.stop());
  return "allowed";
} catch (e) {
  return e.name === "NotAllowedError" ? "denied" : "error " + e.name;
}
)js";
constexpr const char* kAskForNotifications = "return await Notification.requestPermission();";

// Sees each request before the handler under test, and lets it through.
gboolean note_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
  // Only the GObject type name is kept, so the list holds no reference to the request. Returning
  // FALSE lets the signal go on to the next handler, which makes the decision.
  static_cast<std::vector<std::string>*>(data)->push_back(G_OBJECT_TYPE_NAME(request));
  return FALSE;
}

class PermissionRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    WebKitSettings* settings = webkit_web_view_get_settings(web_.view());
    // With mock capture devices getUserMedia can succeed on a machine that has no microphone, so
    // the answer depends on the permission alone.
    webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
    lumox::enable_media_features(web_.view());
    // This must be connected before the permission handler: handlers run in connection order, and
    // the first one to return TRUE ends the emission, so a later recorder would miss decided
    // requests.
    g_signal_connect(web_.view(), "permission-request", G_CALLBACK(note_request), &requests_);
    g_signal_connect(web_.view(), "load-changed", G_CALLBACK(note_commit), &committed_);
    // The host is given here in upper case and without a port, while the test page loads from
    // app.lumox.example:8443, so the match has to ignore both. The lambda reads committed_ when it
    // is called, not at connection time.
    lumox::connect_permission_handler(web_.view(), lumox::trusted_host_for("https://APP.lumox.example/app/task-league"),
                                      [this] { return committed_; });
  }

  // The committed address, as the web-view layer keeps it for the shell.
  static void note_commit(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    const char* uri = webkit_web_view_get_uri(view);
    *static_cast<std::optional<std::string>*>(data) = std::string(uri ? uri : "");
  }

  // A failed script marks the test failed but does not stop it. The returned "no answer" equals no
  // expected value.
  std::string ask(const char* body) {
    std::string error;
    auto value = web_.run(body, &error);
    EXPECT_TRUE(value) << error;
    return value && value->is_string() ? value->get<std::string>() : "no answer";
  }

  TestWebView web_;
  std::vector<std::string> requests_;
  std::optional<std::string> committed_;
};

TEST_F(PermissionRequests, MediaSwitchesAreOn) {
  WebKitSettings* settings = webkit_web_view_get_settings(web_.view());
  EXPECT_TRUE(webkit_settings_get_enable_webrtc(settings));
  EXPECT_TRUE(webkit_settings_get_enable_media_stream(settings));
}

TEST_F(PermissionRequests, TrustedHostGetsPositionAndMicrophoneOnly) {
  ASSERT_TRUE(web_.load_html(kPage, "https://app.lumox.example:8443/app/task-league"));
  EXPECT_EQ(ask(kAskForPosition), "allowed");
  EXPECT_EQ(ask(kAskForMicrophone), "allowed");
  EXPECT_EQ(ask(kAskForNotifications), "denied");
  // The list follows the order of the three questions. The denied notification request is in it
  // too, so that refusal was made on a real request.
  EXPECT_EQ(requests_, (std::vector<std::string>{"WebKitGeolocationPermissionRequest",
                                                 "WebKitUserMediaPermissionRequest",
                                                 "WebKitNotificationPermissionRequest"}));
}

TEST_F(PermissionRequests, AnotherHostGetsNothing) {
  ASSERT_TRUE(web_.load_html(kPage, "https://accounts.lumox.example/"));
  EXPECT_EQ(ask(kAskForPosition), "denied");
  EXPECT_EQ(ask(kAskForMicrophone), "denied");
  // Two recorded requests show that both refusals came after the page's question had reached the
  // view's signal, not from the page being unable to ask.
  EXPECT_EQ(requests_.size(), 2u);
}

}  // namespace
