// Typed arguments of a page call, taken from its body with the exact rejection texts.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "sys/result.h"

namespace lx::json {

using Json = nlohmann::json;

// The body of a page call: a JSON value, or a raw byte payload.
struct Body {
  std::variant<Json, std::vector<uint8_t>> v;
  bool is_bytes() const { return v.index() == 1; }
  const Json* json() const { return std::get_if<0>(&v); }
  const std::vector<uint8_t>* bytes() const { return std::get_if<1>(&v); }
};

// "invalid args `{key}` for command `{command}`: {detail}"
std::string invalid_args(std::string_view key, std::string_view command, std::string_view detail);

// The reader's description of a value that is not of the wanted type, e.g.
// "invalid type: string \"5\", expected f64".
std::string type_mismatch(const Json& value, std::string_view expected);

// Required arguments fail when missing; optional ones read absent or null as nothing.
Result<std::string> arg_string(const Body& body, std::string_view command, std::string_view key);
Result<std::optional<std::string>> arg_opt_string(const Body& body, std::string_view command, std::string_view key);
Result<double> arg_f64(const Body& body, std::string_view command, std::string_view key);
Result<std::optional<double>> arg_opt_f64(const Body& body, std::string_view command, std::string_view key);
Result<std::optional<float>> arg_opt_f32(const Body& body, std::string_view command, std::string_view key);
Result<uint64_t> arg_u64(const Body& body, std::string_view command, std::string_view key);
Result<std::optional<uint64_t>> arg_opt_u64(const Body& body, std::string_view command, std::string_view key);
Result<int64_t> arg_i64(const Body& body, std::string_view command, std::string_view key);
Result<std::optional<int64_t>> arg_opt_i64(const Body& body, std::string_view command, std::string_view key);
Result<bool> arg_bool(const Body& body, std::string_view command, std::string_view key);
Result<std::optional<bool>> arg_opt_bool(const Body& body, std::string_view command, std::string_view key);
// Any JSON value (present, may be null only when optional).
Result<Json> arg_value(const Body& body, std::string_view command, std::string_view key);
Result<std::optional<Json>> arg_opt_value(const Body& body, std::string_view command, std::string_view key);

}  // namespace lx::json
