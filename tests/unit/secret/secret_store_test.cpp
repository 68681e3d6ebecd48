/*
 * Runs the store, read and delete calls of the secret store against the Secret Service on the
 * session bus, so a usable, unlocked keyring is needed. Items are kept apart by the attributes
 * from attrs_for, and the tests delete what they stored as their last step. The first test also
 * looks at the keyring through libsecret itself, to see what the calls left there. The last two
 * make the same calls from plain threads and from inside a running GLib main loop.
 */
#include <gtest/gtest.h>

#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "keyring_probe.h"
#include "secret/secret_store.h"

namespace {

using namespace std::chrono_literals;
using lx::secret::Attributes;

// Applies to each call separately, not to a whole test.
constexpr auto kLimit = 10s;

// The pid keeps two runs on the same keyring from touching each other's items, and the case name
// does so for tests within a run.
Attributes attrs_for(const std::string& test) {
  return {{"lx-test", "secret-store"}, {"case", test}, {"pid", std::to_string(getpid())}};
}

// Fails the test unless the Secret Service stores and gives back a secret, so a locked or
// missing login collection never passes for "nothing stored".
void require_working_keyring(const Attributes& attrs) {
  auto stored = lx::secret::store_secret(attrs, "lx probe", "probe", "text/plain", kLimit);
  ASSERT_TRUE(stored.ok()) << "the test keyring is not usable: " << stored.error();
  auto back = lx::secret::read_secret(attrs, kLimit);
  ASSERT_TRUE(back.ok()) << back.error();
  ASSERT_TRUE(back->has_value() && **back == "probe") << "the test keyring does not give back what was stored";
  // Removes the probe, since the caller goes on to expect nothing stored under these same
  // attributes.
  ASSERT_TRUE(lx::secret::delete_secret(attrs, kLimit).ok());
}

TEST(SecretStore, StoreReadReplaceDelete) {
  const Attributes attrs = attrs_for("cycle");
  require_working_keyring(attrs);

  // Absence is a successful result holding no value; an error would mean the service could not
  // tell.
  auto none = lx::secret::read_secret(attrs, kLimit);
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_FALSE(none->has_value());

  ASSERT_TRUE(lx::secret::store_secret(attrs, "lx test", "first value", "text/plain", kLimit).ok());
  auto first = lx::secret::read_secret(attrs, kLimit);
  ASSERT_TRUE(first.ok() && first->has_value());
  EXPECT_EQ(**first, "first value");

  // Same attributes with a new value, whose two-byte character and trailing newline must come back
  // unchanged.
  ASSERT_TRUE(lx::secret::store_secret(attrs, "lx test", "second \xc3\xa9\n", "text/plain", kLimit).ok());
  auto second = lx::secret::read_secret(attrs, kLimit);
  ASSERT_TRUE(second.ok() && second->has_value());
  EXPECT_EQ(**second, "second \xc3\xa9\n");

  // read_secret hands back a single value and could not reveal a second item, so the items are
  // counted directly.
  auto items = lx_test::stored_items(attrs);
  ASSERT_EQ(items.size(), 1u) << "a store must replace, not add";
  EXPECT_EQ(lx_test::own_attributes(items[0].attributes), attrs) << "no attributes beyond the given ones";
  EXPECT_EQ(items[0].content_type, "text/plain");
  EXPECT_EQ(items[0].label, "lx test");

  auto deleted = lx::secret::delete_secret(attrs, kLimit);
  ASSERT_TRUE(deleted.ok()) << deleted.error();
  auto gone = lx::secret::read_secret(attrs, kLimit);
  ASSERT_TRUE(gone.ok());
  EXPECT_FALSE(gone->has_value());
  EXPECT_TRUE(lx_test::stored_items(attrs).empty());

  // Deleting what is already gone counts as success.
  auto again = lx::secret::delete_secret(attrs, kLimit);
  EXPECT_TRUE(again.ok()) << again.error();
}

// The attributes of a are a subset of those of b, so a search for b that ignored the extra one
// would find or delete the item of a.
TEST(SecretStore, SearchMatchesOnlyTheWholeAttributeSet) {
  Attributes a = attrs_for("partial");
  Attributes b = a;
  b["extra"] = "1";
  ASSERT_TRUE(lx::secret::store_secret(a, "lx test", "for a", "text/plain", kLimit).ok());
  auto for_b = lx::secret::read_secret(b, kLimit);
  ASSERT_TRUE(for_b.ok());
  EXPECT_FALSE(for_b->has_value());
  ASSERT_TRUE(lx::secret::delete_secret(b, kLimit).ok());
  auto still_a = lx::secret::read_secret(a, kLimit);
  ASSERT_TRUE(still_a.ok() && still_a->has_value()) << "deleting b must not touch a";
  ASSERT_TRUE(lx::secret::delete_secret(a, kLimit).ok());
}

TEST(SecretStore, EmptyAttributesAreRefusedBeforeTouchingTheService) {
  EXPECT_FALSE(lx::secret::delete_secret({}, kLimit).ok());
  EXPECT_FALSE(lx::secret::read_secret({}, kLimit).ok());
  EXPECT_FALSE(lx::secret::store_secret({}, "x", "y", "text/plain", kLimit).ok());
}

TEST(SecretStore, WorksFromThreadsWithoutAMainLoop) {
  std::vector<std::thread> threads;
  // Each thread writes only its own int, sized beforehand, so no lock is needed; the packed bits
  // of a vector<bool> would not allow that. A thread that returns early leaves its 0.
  std::vector<int> ok(4, 0);
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([i, &ok] {
      Attributes attrs = attrs_for("thread-" + std::to_string(i));
      std::string value = "value " + std::to_string(i);
      if (!lx::secret::store_secret(attrs, "lx test", value, "text/plain", kLimit).ok()) return;
      auto back = lx::secret::read_secret(attrs, kLimit);
      if (!back.ok() || !back->has_value() || **back != value) return;
      if (!lx::secret::delete_secret(attrs, kLimit).ok()) return;
      ok[i] = 1;
    });
  }
  // Joining first makes the results complete before they are read.
  for (auto& t : threads) t.join();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ok[i], 1) << "thread " << i;
}

// The start-up exchange runs on the main thread, possibly from inside a dispatch of the
// default main loop: the call must neither need nor disturb that loop.
TEST(SecretStore, WorksInsideADispatchOfTheDefaultMainLoop) {
  struct State {
    GMainLoop* loop;
    bool ok = false;
  } state{g_main_loop_new(nullptr, FALSE)};
  // The callback runs only once the loop below is running, which puts the blocking calls inside a
  // dispatch. A captureless lambda is needed for a C callback, so the state travels through the
  // pointer.
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto* s = static_cast<State*>(data);
        Attributes attrs = attrs_for("in-default-loop");
        s->ok = lx::secret::store_secret(attrs, "lx test", "x", "text/plain", kLimit).ok() &&
                lx::secret::read_secret(attrs, kLimit).ok() && lx::secret::delete_secret(attrs, kLimit).ok();
        // Quits whether or not the calls succeeded, so a failure shows in ok and not as a hang.
        g_main_loop_quit(s->loop);
        return G_SOURCE_REMOVE;
      },
      &state);
  // Ends the loop if the idle callback never does. The 60 s lie above the three calls' limits
  // together, 3 x 10 s.
  guint guard = g_timeout_add_seconds(60, [](gpointer loop) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
  }, state.loop);
  g_main_loop_run(state.loop);
  // The timeout sits on the default context, which outlives this test, and holds the loop pointer,
  // so it has to go before the loop is released.
  g_source_remove(guard);
  g_main_loop_unref(state.loop);
  EXPECT_TRUE(state.ok);
}

}  // namespace
