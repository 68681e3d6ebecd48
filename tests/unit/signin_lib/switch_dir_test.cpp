/*
 * Checks how environment variables decide whether shared sign-in is on and which directory it
 * uses. Two tables are walked row by row, with the variables set through an EnvGuard made anew for
 * the row before the function under test reads them. The hash that ends the directory name is
 * compared with an FNV-1a computed here.
 */
#include <gtest/gtest.h>

#include "env_guard.h"
#include "shared-signin/net/shared_dir.h"
#include "shared-signin/net/switch.h"

namespace {

using lumox::signin::shared_signin_dir;
using lumox::signin::shared_signin_enabled;

struct SwitchCase {
  const char* value;  // nullptr: unset
  bool want_on;
};
// Words such as "off", a double zero and invalid UTF-8 all leave the switch on. Trimming covers
// Unicode spaces too: the zero between U+00A0 and U+3000 still counts. That literal is split
// because \xa0 followed directly by 0 would be read as one longer hex escape.
const SwitchCase kSwitchCases[] = {
    {nullptr, true},  {" 0 ", false}, {"0\n", false},        {"0", false},
    {"", true},       {"00", true},   {"false", true},       {"off", true},
    {"\xff", true},   {"\xc2\xa0" "0\xe3\x80\x80", false},   {"1", true},
};

TEST(SharedSigninSwitch, OffOnlyForATrimmedZero) {
  for (const auto& c : kSwitchCases) {
    lx_test::EnvGuard env;
    env.set("LUMOX_SHARED_SIGNIN", c.value);
    EXPECT_EQ(shared_signin_enabled(), c.want_on) << "value: " << (c.value ? c.value : "(unset)");
  }
}

struct DirCase {
  const char* signin_dir;
  const char* runtime_dir;
  const char* tmpdir;
  const char* home;
  const char* want;
};
// A non-empty LUMOX_SIGNIN_DIR is returned as it stands, even if relative or not UTF-8. Otherwise
// the base is XDG_RUNTIME_DIR, then TMPDIR, then /tmp, followed by the hash of HOME in eight hex
// digits. A HOME that is unset, empty or not UTF-8 hashes as empty text, giving 84222325, the low
// half of the FNV start value below.
const DirCase kDirCases[] = {
    {nullptr, "/run/user/1000", nullptr, "/home/user", "/run/user/1000/lumox-signin-09ba673d"},
    {nullptr, "/run/user/0", nullptr, "/root", "/run/user/0/lumox-signin-d5b83f0a"},
    {nullptr, "/r", nullptr, nullptr, "/r/lumox-signin-84222325"},
    {nullptr, "/r", nullptr, "", "/r/lumox-signin-84222325"},
    {nullptr, "/r", nullptr, "\xff", "/r/lumox-signin-84222325"},
    {nullptr, "/r/", nullptr, "/home/user", "/r/lumox-signin-09ba673d"},
    {"", "/r", nullptr, "/home/user", "/r/lumox-signin-09ba673d"},
    {"rel/dir", "/r", nullptr, "/home/user", "rel/dir"},
    {"/x/\xff", "/r", nullptr, "/home/user", "/x/\xff"},
    {nullptr, "", "/var/tmp", "/home/user", "/var/tmp/lumox-signin-09ba673d"},
    {nullptr, nullptr, nullptr, "/home/user", "/tmp/lumox-signin-09ba673d"},
    {nullptr, nullptr, "", "/home/user", "/tmp/lumox-signin-09ba673d"},  // empty is unset, never relative
    {nullptr, "", "", "/home/user", "/tmp/lumox-signin-09ba673d"},
};

TEST(SharedSigninDir, FollowsTheEnvironment) {
  for (const auto& c : kDirCases) {
    lx_test::EnvGuard env;
    env.set("LUMOX_SIGNIN_DIR", c.signin_dir);
    env.set("XDG_RUNTIME_DIR", c.runtime_dir);
    env.set("TMPDIR", c.tmpdir);
    env.set("HOME", c.home);
    EXPECT_EQ(shared_signin_dir(), c.want) << "HOME=" << (c.home ? c.home : "(unset)")
                                           << " XDG_RUNTIME_DIR=" << (c.runtime_dir ? c.runtime_dir : "(unset)");
  }
}

TEST(SharedSigninDir, HashIsTheLowHalfOf64BitFnv1a) {
  // Cross-check against the standard 64-bit FNV-1a over a few inputs.
  for (std::string_view s : {"", "/home/user", "/root", "a much longer home directory path/ü"}) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (char c : s) {
      // Without the cast, a signed char from the two bytes of ü would be sign-extended and flip
      // the upper bits as well.
      h ^= static_cast<unsigned char>(c);
      h *= 0x100000001b3ull;
    }
    EXPECT_EQ(lumox::signin::home_hash(s), static_cast<uint32_t>(h)) << s;
  }
}

}  // namespace
