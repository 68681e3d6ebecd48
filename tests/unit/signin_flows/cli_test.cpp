// The command-line modes of the real shell binary, run with no display at all.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shared-signin/net/signout_marker.h"
#include "test_support.h"
#include "vault_support.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// The status stays -1 if the shell could not be started. Otherwise it is the exit code, or 128
// plus the signal number.
struct ShellRun {
  int status = -1;
  std::string out, err;
};

// Runs the shell with `argv` (argv[0] included) and the environment changed by `env`
// (nothing = unset); DISPLAY and WAYLAND_DISPLAY are always unset.
ShellRun run_shell(const std::vector<std::string>& argv, std::map<std::string, std::optional<std::string>> env = {}) {
  // Set after the caller's map is taken, so no test can bring a display back by accident.
  env["DISPLAY"] = std::nullopt;
  env["WAYLAND_DISPLAY"] = std::nullopt;
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string var = *e;
    // Inherited variables named in the map are dropped here, and those with a value are added
    // again below. A name mapped to nothing is therefore unset in the child, and no name appears
    // twice.
    if (!env.count(var.substr(0, var.find('=')))) vars.push_back(var);
  }
  for (const auto& [name, value] : env)
    if (value) vars.push_back(name + "=" + *value);

  // Output goes to files, not pipes: this process only waits, and a child filling an unread pipe
  // would block for good.
  lx_test::TempDir io;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, io.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, io.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args, envp;
  // These pointers lead into argv and vars, so neither may change before the spawn. Both arrays
  // need the closing null pointer.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& v : vars) envp.push_back(const_cast<char*>(v.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  ShellRun run;
  // posix_spawn returns an error number and not -1, so 0 is the only success.
  if (posix_spawn(&pid, LX_SHELL_BINARY, &actions, nullptr, args.data(), envp.data()) == 0) {
    int status = 0;
    // A signal can interrupt the wait, which is then simply repeated. There is no time limit, so a
    // shell that hangs also hangs the test.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A shell killed by signal 9 gives 137, which cannot be mistaken for the exit codes 0 and 2
    // expected below.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = lx_test::read_file(io.file("out"));
  run.err = lx_test::read_file(io.file("err"));
  return run;
}

const std::string kOld = lx_test::record_text("user-7", lx_test::kStoredToken);
// There is no socket at this path, so connecting to the session bus fails.
const std::string kDeadBus = "unix:path=/nonexistent/lx-no-bus";

class CommandLine : public ::testing::Test {
 protected:
  // The vault outlives a single test, so it is emptied on both sides: a record left behind would
  // turn a "signed out" case into "signed in".
  void SetUp() override { lx_test::clear_vault(); }
  void TearDown() override { lx_test::clear_vault(); }
  // With no argument LUMOX_SHARED_SIGNIN is removed from the child's environment, even if the
  // machine running the tests has it set.
  std::map<std::string, std::optional<std::string>> env(std::optional<std::string> shared_signin = std::nullopt) {
    return {{"LUMOX_SIGNIN_DIR", dir.path()}, {"LUMOX_SHARED_SIGNIN", shared_signin}};
  }
  lx_test::TempDir dir;
};

// The state line must not depend on the switch: with "0" and " 0\n" a stored record is still
// reported as signed in.
TEST_F(CommandLine, StateLine) {
  for (const char* switch_value : {"", "0", " 0\n"}) {
    SCOPED_TRACE(std::string("LUMOX_SHARED_SIGNIN='") + switch_value + "'");
    auto e = env(std::string(switch_value));
    lx_test::clear_vault();
    ShellRun none = run_shell({"lumox-task-league", "--lumox-signin-state"}, e);
    EXPECT_EQ(none.out, "shared sign-in: signed out\n");
    EXPECT_EQ(none.err, "");
    EXPECT_EQ(none.status, 0);

    // A record that does not pass the shell's checks is reported just like no record.
    lx_test::store_text(R"({"v":1,"user_id":"u 1","refresh_token":"refresh-0123456789"})");
    ShellRun invalid = run_shell({"lumox-task-league", "--lumox-signin-state"}, e);
    EXPECT_EQ(invalid.out, "shared sign-in: signed out\n");

    lx_test::store_text(kOld);
    // The option is found behind an address too, so its position does not matter.
    ShellRun found = run_shell({"lumox-task-league", "https://app.lumox.example/app/x", "--lumox-signin-state"}, e);
    EXPECT_EQ(found.out, "shared sign-in: signed in\n");
    EXPECT_EQ(found.err, "");
    EXPECT_EQ(found.status, 0);
  }
}

TEST_F(CommandLine, BothSwitchesGiveTheStateLineOnly) {
  lx_test::store_text(kOld);
  ShellRun both = run_shell({"lumox-task-league", "--lumox-signout", "--lumox-signin-state"}, env());
  EXPECT_EQ(both.out, "shared sign-in: signed in\n");
  EXPECT_EQ(both.err, "");
  EXPECT_EQ(both.status, 0);
  // Compared inside EXPECT_TRUE, so a failure prints the expression and not the stored token.
  EXPECT_TRUE(lx_test::stored_text() == kOld) << "nothing may be signed out";
  EXPECT_FALSE(std::filesystem::exists(dir.file("signed-out-at")));

  // A program name that equals a switch counts as well.
  ShellRun named = run_shell({"--lumox-signin-state"}, env());
  EXPECT_EQ(named.out, "shared sign-in: signed in\n");
}

// Signing out works with the switch off and with nothing stored, and still writes the marker. The
// second run must write a later time than the first, or other shells could not tell the two
// sign-outs apart.
TEST_F(CommandLine, SignOut) {
  ShellRun none = run_shell({"lumox-task-league", "--lumox-signout"}, env("0"));
  EXPECT_EQ(none.out, "shared sign-in: signed out (no record)\n");
  EXPECT_EQ(none.err, "");
  EXPECT_EQ(none.status, 0);
  const int64_t first = lumox::signin::read_signed_out_at(dir.path());
  EXPECT_GT(first, 0);

  // The logout call cannot reach the platform from here; the sign-out goes on without it.
  lx_test::store_text(kOld);
  ShellRun removed = run_shell({"lumox-task-league", "--lumox-signout"}, env());
  EXPECT_EQ(removed.out, "shared sign-in: signed out (record removed)\n");
  EXPECT_EQ(removed.err, "");
  EXPECT_EQ(removed.status, 0);
  EXPECT_FALSE(lx_test::stored_text().has_value());
  EXPECT_GT(lumox::signin::read_signed_out_at(dir.path()), first);
  EXPECT_FALSE(std::filesystem::exists(dir.file("device.lock")));
}

// With neither LUMOX_SIGNIN_DIR nor XDG_RUNTIME_DIR, the directory has a name anyone can predict
// in the shared temporary directory. One planted there is refused, said so, and left as it is.
TEST_F(CommandLine, SignOutRefusesAPlantedFallbackDirectory) {
  lx_test::TempDir tmp;
  // The end of the name belongs to the HOME passed to the shell below. Change one without the
  // other and the shell uses a different directory, so the planted one goes untested.
  const std::string planted = tmp.file("lumox-signin-09ba673d");  // HOME=/home/user
  const std::string victim = tmp.file("victim");
  struct Case { const char* name; mode_t mode; bool other_owner; const char* reason; };
  // The second reason can name uid 0 outright because that case runs only as root.
  const Case cases[] = {
      {"open to all", 0777, false, "it is writable by group or others"},
      {"another user's", 0755, true, "it is owned by uid 4242, not by this user (uid 0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.other_owner && geteuid() != 0) continue;  // only root can give a directory away
    // Each case starts with a new directory. Removing the old one deletes the link in it but not
    // the victim file it points to.
    std::filesystem::remove_all(planted);
    std::filesystem::create_directory(planted);
    lx_test::write_file(victim, "keep me\n");
    // The marker's name leads to another file, so a shell that wrote its marker through the link
    // would change the victim's text.
    std::filesystem::create_symlink(victim, planted + "/signed-out-at");
    // Set by chmod because the mode given at creation is cut down by the umask.
    ASSERT_EQ(chmod(planted.c_str(), c.mode), 0);
    if (c.other_owner) {
      ASSERT_EQ(lchown(planted.c_str(), 4242, 4242), 0);
    }
    lx_test::store_text(kOld);
    ShellRun run = run_shell({"lumox-task-league", "--lumox-signout"},
                             {{"LUMOX_SIGNIN_DIR", std::nullopt}, {"XDG_RUNTIME_DIR", std::nullopt},
                              {"TMPDIR", tmp.path()}, {"HOME", "/home/user"}});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "shared sign-in: sign-out failed (the shared directory " + planted + " cannot be used: " +
                           c.reason + ")\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(lx_test::stored_text() == kOld);
    EXPECT_EQ(lx_test::read_file(victim), "keep me\n");
    struct stat st {};
    ASSERT_EQ(lstat(planted.c_str(), &st), 0);
    // The mask leaves the permission bits without the file type. An unchanged mode shows that the
    // shell refused the directory and did not repair it.
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_FALSE(std::filesystem::exists(planted + "/device.lock"));
  }
}

// Opening a FIFO for reading normally waits for a writer, and none ever comes here. The shell has
// to notice the file type and fail before it removes the record or leaves a lock file.
TEST_F(CommandLine, SignOutWithAFifoForAMarkerFailsAtOnce) {
  ASSERT_EQ(mkfifo(dir.file("signed-out-at").c_str(), 0600), 0);
  lx_test::store_text(kOld);
  ShellRun run = run_shell({"lumox-task-league", "--lumox-signout"}, env());
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "shared sign-in: sign-out failed (signed-out-at is not a regular file)\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(lx_test::stored_text() == kOld);
  EXPECT_FALSE(std::filesystem::exists(dir.file("device.lock")));
}

TEST_F(CommandLine, SignOutWhileAnotherShellHoldsTheLock) {
  lx_test::store_text(kOld);
  lx_test::hold_lock_elsewhere(dir.path());
  const auto started = std::chrono::steady_clock::now();
  ShellRun busy = run_shell({"lumox-task-league", "--lumox-signout"}, env());
  // The shell must keep trying for about three seconds before it reports "busy". Only the lower
  // bound is checked, so a slow machine cannot fail this.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 2900ms);
  EXPECT_EQ(busy.out, "");
  EXPECT_EQ(busy.err, "shared sign-in: sign-out failed (busy)\n");
  EXPECT_EQ(busy.status, 2);
  EXPECT_TRUE(lx_test::stored_text() == kOld);
}

// Without a vault the two modes differ: the state is an ordinary "signed out" with status 0, while
// a sign-out fails with status 2 and must not leave a marker claiming that it happened.
TEST_F(CommandLine, NoSecretService) {
  auto e = env();
  e["DBUS_SESSION_BUS_ADDRESS"] = kDeadBus;
  ShellRun state = run_shell({"lumox-task-league", "--lumox-signin-state"}, e);
  EXPECT_EQ(state.out, "shared sign-in: signed out\n");
  EXPECT_EQ(state.err, "");
  EXPECT_EQ(state.status, 0);

  ShellRun signout = run_shell({"lumox-task-league", "--lumox-signout"}, e);
  EXPECT_EQ(signout.out, "");
  EXPECT_EQ(signout.err, "shared sign-in: sign-out failed (no-vault)\n");
  EXPECT_EQ(signout.status, 2);
  EXPECT_FALSE(std::filesystem::exists(dir.file("signed-out-at")));
}

}  // namespace
