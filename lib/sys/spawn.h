// Child processes, always from an argv: nothing here goes through a shell.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "sys/result.h"

namespace lx::sys {

enum class Stdio { Inherit, Null };

struct SpawnOptions {
  Stdio in = Stdio::Inherit;
  Stdio out = Stdio::Inherit;
  Stdio err = Stdio::Inherit;
};

// Starts argv[0] (searched on PATH when it has no slash). An argument holding a NUL byte
// fails with "nul byte found in provided data"; a failed exec gives its OS error text.
Result<pid_t> spawn(const std::vector<std::string>& argv, const SpawnOptions& opts = {});

// Waits for the child and gives its exit status (128 + signal when it was killed).
Result<int> wait_child(pid_t pid);

// Waits at most `limit`; nothing when the child is still running then.
std::optional<int> wait_child_for(pid_t pid, std::chrono::milliseconds limit);

// Leaves the child to run; a detached waiter reaps it when it ends, so it never stays a zombie.
void reap_when_done(pid_t pid);

// The path of the running executable.
Result<std::string> own_executable();

}  // namespace lx::sys
