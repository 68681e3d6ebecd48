// The Secret Service missing, hanging or locked, each on a private bus of the test's own.
#include <gtest/gtest.h>

#include <libsecret/secret.h>
#include <lumox/settings.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stop_token>
#include <string>
#include <thread>

#include "clock_slack.h"
#include "private_bus.h"
#include "secret/secret_store.h"
#include "shared-signin/net/vault.h"
#include "sys/spawn.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const lx::secret::Attributes kAttrs = {{"lx-test", "private-bus"}};

TEST(SecretServiceAbsent, EveryCallFailsWithATextAtOnce) {
  lx_test::PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  auto start = Clock::now();
  auto read = lx::secret::read_secret(kAttrs, 5s);
  auto store = lx::secret::store_secret(kAttrs, "x", "y", "text/plain", 5s);
  auto del = lx::secret::delete_secret(kAttrs, 5s);
  EXPECT_LT(Clock::now() - start, 5s);
  ASSERT_FALSE(read.ok());
  EXPECT_FALSE(read.error().empty());
  EXPECT_FALSE(store.ok());
  EXPECT_FALSE(del.ok());

  // The vault operations pass the failure on as a vault error, never as "no record".
  auto names = lumox::signin::vault_names(std::string(lumox::settings::vault_service_name));
  auto lookup = lumox::signin::read_shared_record(names);
  EXPECT_EQ(lookup.kind, lumox::signin::RecordLookup::Kind::VaultError);
  EXPECT_FALSE(lookup.error.empty());
  EXPECT_FALSE(lumox::signin::vault_delete(names).ok());
  EXPECT_FALSE(lumox::signin::vault_store(names, "{}").ok());
  EXPECT_LT(Clock::now() - start, 5s);
}

TEST(SecretServiceHanging, CallEndsWithTheTimeLimitText) {
  lx_test::PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  ASSERT_EQ(bus.start_secret_service({LX_BLACK_HOLE_SERVICE}), "");

  for (auto limit : {1000ms, 1500ms}) {
    auto start = Clock::now();
    auto read = lx::secret::read_secret(kAttrs, limit);
    auto took = Clock::now() - start;
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), limit == 1000ms ? "The Secret Service did not answer within 1 s"
                                            : "The Secret Service did not answer within 1500 ms");
    EXPECT_GE(took, limit - lx_test::kClockSlack);
    EXPECT_LT(took, limit + 1500ms);
  }
  auto start = Clock::now();
  EXPECT_FALSE(lx::secret::delete_secret(kAttrs, 1s).ok());
  EXPECT_FALSE(lx::secret::store_secret(kAttrs, "x", "y", "text/plain", 1s).ok());
  EXPECT_LT(Clock::now() - start, 5s);
}

// A keyring of the test's own on the private bus: lock its collection and see that a read is
// an error in bounded time, not "nothing stored" and not a wait for a prompt nobody answers.
TEST(SecretServiceLocked, ReadAndDeleteFailInsteadOfPromptingForever) {
  lx_test::PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  const std::string home = bus.dir() + "/home";
  std::filesystem::create_directories(home + "/.local/share");
  std::filesystem::create_directories(bus.dir() + "/run");
  const std::string script = "export HOME='" + home + "' XDG_DATA_HOME='" + home + "/.local/share' XDG_RUNTIME_DIR='" +
                             bus.dir() + "/run'; printf %s lx-pass | exec gnome-keyring-daemon --foreground --unlock "
                             "--components=secrets";
  auto keyring = lx::sys::spawn({"sh", "-c", script}, {lx::sys::Stdio::Null, lx::sys::Stdio::Null, lx::sys::Stdio::Null});
  ASSERT_TRUE(keyring.ok());
  bus.adopt(*keyring);
  ASSERT_TRUE(lx_test::wait_for_secret_service());

  // The keyring works while unlocked.
  lx::Status stored = lx::secret::store_secret(kAttrs, "x", "stored", "text/plain", 5s);
  for (int i = 0; i < 20 && !stored.ok(); ++i) {
    std::this_thread::sleep_for(100ms);
    stored = lx::secret::store_secret(kAttrs, "x", "stored", "text/plain", 5s);
  }
  ASSERT_TRUE(stored.ok()) << stored.error();

  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  ASSERT_NE(service, nullptr);
  SecretCollection* collection =
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  ASSERT_NE(collection, nullptr);
  GList* objects = g_list_append(nullptr, collection);
  ASSERT_GE(secret_service_lock_sync(service, objects, nullptr, nullptr, &error), 1);
  g_list_free(objects);
  g_object_unref(collection);
  g_object_unref(service);

  auto start = Clock::now();
  auto read = lx::secret::read_secret(kAttrs, 3s);
  ASSERT_FALSE(read.ok()) << "a locked item must not read as absent";
  EXPECT_FALSE(read.error().empty());
  EXPECT_FALSE(lx::secret::delete_secret(kAttrs, 3s).ok());
  EXPECT_LT(Clock::now() - start, 3s + 3s + 3s);
}

// A locked collection's unlock prompt waits for the person, up to the prompt's limit, however
// short the limit of the service's own answers; one still open then is dismissed, so that no
// prompt is left behind for a call that gave up.
TEST(SecretServicePrompt, UnlockWaitsForThePersonAndDismissesPastTheLimit) {
  struct Case { const char* name; int answer_ms; std::chrono::milliseconds limit; bool unlocked; const char* events; };
  const Case cases[] = {
      {"answered in time", 1500, 4s, true, "prompted\nunlocked\n"},
      {"not answered in time", 5000, 1s, false, "prompted\ndismissed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lx_test::PrivateBus bus;
    ASSERT_TRUE(bus.ok());
    const std::string events = bus.dir() + "/events";
    ASSERT_EQ(bus.start_secret_service({LX_SLOW_PROMPT_SERVICE, std::to_string(c.answer_ms), events}), "");

    auto start = Clock::now();
    auto unlocked = lx::secret::unlock_default_collection(1s, c.limit);
    auto took = Clock::now() - start;
    EXPECT_EQ(unlocked.ok(), c.unlocked) << (unlocked.ok() ? "" : unlocked.error());
    if (c.unlocked) {
      EXPECT_GE(took, std::chrono::milliseconds(c.answer_ms) - lx_test::kClockSlack);
      // The person's time, which the flows do not count against the service's.
      EXPECT_GE(*unlocked, std::chrono::milliseconds(c.answer_ms) - lx_test::kClockSlack);
    } else {
      EXPECT_GE(took, c.limit - lx_test::kClockSlack);
      EXPECT_LT(took, c.limit + 1500ms);
    }
    std::string seen;
    for (int i = 0; i < 40 && seen != c.events; ++i) {
      std::this_thread::sleep_for(50ms);
      std::ifstream f(events);
      seen.assign(std::istreambuf_iterator<char>(f), {});
    }
    EXPECT_EQ(seen, c.events);
  }
}

// A shell that is ending does not leave the person a prompt, nor wait for one.
TEST(SecretServicePrompt, AStopRequestDismissesAShownPrompt) {
  lx_test::PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  const std::string events = bus.dir() + "/events";
  ASSERT_EQ(bus.start_secret_service({LX_SLOW_PROMPT_SERVICE, "20000", events}), "");

  std::stop_source stop;
  std::thread ending([&] {
    std::this_thread::sleep_for(1s);
    stop.request_stop();
  });
  auto start = Clock::now();
  auto unlocked = lx::secret::unlock_default_collection(5s, 60s, stop.get_token());
  auto took = Clock::now() - start;
  ending.join();
  EXPECT_FALSE(unlocked.ok());
  EXPECT_LT(took, 1s + 1500ms);
  std::string seen;
  for (int i = 0; i < 40 && seen != "prompted\ndismissed\n"; ++i) {
    std::this_thread::sleep_for(50ms);
    std::ifstream f(events);
    seen.assign(std::istreambuf_iterator<char>(f), {});
  }
  EXPECT_EQ(seen, "prompted\ndismissed\n");
}

// The vault's flows let a prompt wait far longer than a call under the device lock may take.
TEST(SecretServicePrompt, FlowsLetThePromptWaitTwoMinutes) {
  EXPECT_EQ(lumox::signin::kUnlockWait, std::chrono::minutes(2));
  EXPECT_GT(lumox::signin::kUnlockWait, lumox::signin::kVaultWait);
}

}  // namespace
