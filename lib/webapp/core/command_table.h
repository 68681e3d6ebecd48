// The shape every core group's table shares: one row per command with its arguments written
// down next to its handler, so a command's page-facing contract lives in one place.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "webapp/core_groups.h"

namespace lx::webapp::core {

struct CommandRow {
  std::string_view name;
  // The JSON arguments, e.g. "rid: integer; text: string". "none" when it takes none.
  std::string_view args;
  // Runs inline on the calling (main) thread and gives the one reply. Null for a command that is
  // admitted but has no meaning here: it is answered "Command {} not found".
  Reply (*run)(Invoke& call);
};

// A command the group's default set admits but that this platform does not serve.
constexpr CommandRow not_served(std::string_view name) { return {name, "not served here", nullptr}; }

// One group's table: the rows its default set admits, in the set's stored order, and the other
// commands of its manifest, which no default set admits and nothing serves.
struct GroupTable {
  std::string_view group;
  std::span<const CommandRow> rows;
  std::span<const std::string_view> not_admitted;
};

// The served rows as the router wants them.
std::vector<CoreCommand> to_core_commands(std::span<const CommandRow> rows);

// The bare command name ("title" of "plugin:window|title"): argument errors name it.
std::string_view command_name(const Invoke& call);

// Required / optional arguments of the call, with the usual rejection texts.
Result<std::string> need_string(const Invoke& call, std::string_view key);
Result<std::optional<std::string>> maybe_string(const Invoke& call, std::string_view key);
Result<bool> need_bool(const Invoke& call, std::string_view key);
Result<std::optional<bool>> maybe_bool(const Invoke& call, std::string_view key);
Result<uint64_t> need_u64(const Invoke& call, std::string_view key);
Result<double> need_f64(const Invoke& call, std::string_view key);
Result<std::optional<double>> maybe_f64(const Invoke& call, std::string_view key);
Result<Json> need_value(const Invoke& call, std::string_view key);
Result<std::optional<Json>> maybe_value(const Invoke& call, std::string_view key);
// A u32 (image sizes and the like): larger values are refused like a wrong type.
Result<uint32_t> need_u32(const Invoke& call, std::string_view key);
// A list of strings.
Result<std::vector<std::string>> need_strings(const Invoke& call, std::string_view key);
// A list of byte values, each an integer 0..255.
Result<std::vector<uint8_t>> need_bytes(const Invoke& call, std::string_view key);
// A list of resource ids.
Result<std::vector<uint64_t>> need_ids(const Invoke& call, std::string_view key);

// "invalid args `key` for command `name`: detail" for a check made after reading the value.
Error bad_arg(const Invoke& call, std::string_view key, std::string_view detail);

}  // namespace lx::webapp::core
