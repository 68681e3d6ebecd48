/*
 * Turns command rows into callable commands and gives their handlers typed access to the JSON
 * arguments. Each handler's result is passed straight to the call's reply, so a handler reports a
 * bad argument by returning the error it got from a reader. Plain scalar readers hand the body,
 * command name and key to the json helpers. The u32 and list readers fetch the raw value first and
 * check it here, then wrap any fault with the key and command name. Nothing is kept between calls.
 */
#include "webapp/core/command_table.h"

#include <limits>

namespace lx::webapp::core {

namespace {

std::string out_of_range(const Json& v, std::string_view expected) {
  return "invalid value: integer `" + v.dump() + "`, expected " + std::string(expected);
}

// Each element of the list member `key` read by `read_one`, which gives the element's detail text.
template <class T, class ReadOne>
Result<std::vector<T>> list_arg(const Invoke& call, std::string_view key, ReadOne read_one) {
  auto value = need_value(call, key);
  // This error already names the key and command, so it is passed on without bad_arg.
  if (!value) return value.take_error();
  const Json& list = *value;
  if (!list.is_array()) return bad_arg(call, key, json::type_mismatch(list, "a sequence"));
  std::vector<T> out;
  out.reserve(list.size());
  for (const Json& element : list) {
    auto one = read_one(element);
    // The first bad element fails the whole argument, so no partial list is returned. `read_one`
    // supplies only the detail; the key and command are added here.
    if (!one) return bad_arg(call, key, one.error());
    out.push_back(std::move(*one));
  }
  return out;
}

Result<uint64_t> read_unsigned(const Json& v, uint64_t max, std::string_view expected) {
  // Floating-point numbers are refused even when whole, so 3.0 is a type mismatch.
  if (!v.is_number_integer()) return Error{json::type_mismatch(v, expected)};
  // A parsed non-negative integer is held as unsigned and compared with `max`. A negative one is
  // held as signed and must be caught before the conversion below, which would turn -1 into the
  // largest 64-bit value. For a u8, 256 gives "invalid value: integer `256`, expected u8".
  if (v.is_number_unsigned() ? v.get<uint64_t>() > max : v.get<int64_t>() < 0) return Error{out_of_range(v, expected)};
  return v.get<uint64_t>();
}

}  // namespace

std::vector<CoreCommand> to_core_commands(std::span<const CommandRow> rows) {
  std::vector<CoreCommand> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    // A row without a function produces no command, so the result can be shorter than the table.
    if (!row.run) continue;
    // Copied so that the closure does not refer to the row, which it may outlive.
    auto run = row.run;
    out.push_back({row.name, [run](Invoke& call) { call.reply(run(call)); }});
  }
  return out;
}

std::string_view command_name(const Invoke& call) { return split_core_command(call.command).command; }

// The common form for argument errors found in this layer: callers give only the detail text.
Error bad_arg(const Invoke& call, std::string_view key, std::string_view detail) {
  return Error{json::invalid_args(key, command_name(call), detail)};
}

Result<std::string> need_string(const Invoke& call, std::string_view key) {
  return json::arg_string(call.body, command_name(call), key);
}
Result<std::optional<std::string>> maybe_string(const Invoke& call, std::string_view key) {
  return json::arg_opt_string(call.body, command_name(call), key);
}
Result<bool> need_bool(const Invoke& call, std::string_view key) {
  return json::arg_bool(call.body, command_name(call), key);
}
Result<std::optional<bool>> maybe_bool(const Invoke& call, std::string_view key) {
  return json::arg_opt_bool(call.body, command_name(call), key);
}
Result<uint64_t> need_u64(const Invoke& call, std::string_view key) {
  return json::arg_u64(call.body, command_name(call), key);
}
Result<double> need_f64(const Invoke& call, std::string_view key) {
  return json::arg_f64(call.body, command_name(call), key);
}
Result<std::optional<double>> maybe_f64(const Invoke& call, std::string_view key) {
  return json::arg_opt_f64(call.body, command_name(call), key);
}
Result<Json> need_value(const Invoke& call, std::string_view key) {
  return json::arg_value(call.body, command_name(call), key);
}
Result<std::optional<Json>> maybe_value(const Invoke& call, std::string_view key) {
  return json::arg_opt_value(call.body, command_name(call), key);
}

Result<uint32_t> need_u32(const Invoke& call, std::string_view key) {
  auto value = need_value(call, key);
  if (!value) return value.take_error();
  auto n = read_unsigned(*value, std::numeric_limits<uint32_t>::max(), "u32");
  if (!n) return bad_arg(call, key, n.error());
  // The range was checked above, so the cast loses nothing: 4294967295 passes and 4294967296 has
  // already been refused.
  return static_cast<uint32_t>(*n);
}

Result<std::vector<std::string>> need_strings(const Invoke& call, std::string_view key) {
  return list_arg<std::string>(call, key, [](const Json& v) -> Result<std::string> {
    if (v.is_string()) return v.get<std::string>();
    return Error{json::type_mismatch(v, "a string")};
  });
}

// Bytes arrive as a JSON list of integers from 0 to 255; a string is refused as not being a
// sequence.
Result<std::vector<uint8_t>> need_bytes(const Invoke& call, std::string_view key) {
  return list_arg<uint8_t>(call, key, [](const Json& v) -> Result<uint8_t> {
    auto n = read_unsigned(v, 255, "u8");
    if (!n) return n.take_error();
    return static_cast<uint8_t>(*n);
  });
}

Result<std::vector<uint64_t>> need_ids(const Invoke& call, std::string_view key) {
  return list_arg<uint64_t>(call, key, [](const Json& v) {
    // The limit is the full 64-bit range, so for parsed input only negative numbers and
    // non-integers fail.
    return read_unsigned(v, std::numeric_limits<uint64_t>::max(), "u64");
  });
}

}  // namespace lx::webapp::core
