/*
 * Turns one key of a call's body into a typed C++ value, or into an error text naming the key and
 * the command. Most arg_ functions pair a reader for their type with required() or optional(),
 * which fetch the value through member(), settle absence and null, run the reader and wrap its
 * complaint with invalid_args(). The readers see just the value, so they can serve both wrappers.
 * No state is kept between calls.
 */
#include "json/args.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace lx::json {
namespace {

std::string missing_key(std::string_view command, std::string_view key) {
  std::string s = "command ";
  s += command;
  s += " missing required key ";
  s += key;
  return s;
}

std::string bytes_payload(std::string_view command, std::string_view key) {
  std::string s = "command ";
  s += command;
  s += " expected a value for key ";
  s += key;
  s += " but the IPC call used a bytes payload";
  return s;
}

// Shortest text that reads back as the same double; always shows it is a float ("1.0", not "1").
std::string float_text(double d) {
  // NaN and the infinities are handled first because their to_chars text has neither '.' nor 'e'
  // and would get ".0" appended below.
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of room
  // and its error code needs no check.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d);
  std::string s(buf, res.ptr);
  // to_chars writes 1.0 as "1", which becomes "1.0" here; 1e30 comes out as "1e+30" and stays as
  // it is.
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

// How the reader names an unexpected value: `integer `5``, `string "x"`, `map`, ...
std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<uint64_t>()) + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(v.get<int64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + float_text(v.get<double>()) + "`";
    case Json::value_t::string:
      // dump() adds the quotes and escapes. The replace handler puts U+FFFD for invalid UTF-8,
      // where the default handler would throw.
      return "string " + v.dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::binary: return "byte array";
    case Json::value_t::discarded: break;
  }
  return "unknown value";
}

// For a value of the right kind that the target type cannot hold, such as -1 read as u64; a value
// of the wrong kind goes to type_mismatch().
std::string invalid_value(const Json& value, std::string_view expected) {
  std::string s = "invalid value: " + describe(value) + ", expected ";
  s += expected;
  return s;
}

// The member for `key`: an error text, nullptr when absent, or the value.
Result<const Json*> member(const Body& body, std::string_view command, std::string_view key) {
  // This fails optional arguments as well: a byte payload has no keys to look up, and it is
  // reported instead of being read as "not given".
  if (body.is_bytes()) return Error{invalid_args(key, command, bytes_payload(command, key))};
  const Json* j = body.json();
  // A body that is not an object counts as one without the key, so required() reports it missing
  // and optional() gives nothing.
  if (!j || !j->is_object()) return static_cast<const Json*>(nullptr);
  auto it = j->find(key);
  if (it == j->end()) return static_cast<const Json*>(nullptr);
  // Points into the body, so it is valid only while the body lives unchanged.
  return &*it;
}

// Each reader converts one present, non-null value, or gives the reader's own detail text.
Result<std::string> read_string(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  return Error{type_mismatch(v, "a string")};
}

Result<double> read_f64(const Json& v) {
  // is_number() covers integers too, so 5 reads as 5.0, while the string "5" is refused.
  if (v.is_number()) return v.get<double>();
  return Error{type_mismatch(v, "f64")};
}

Result<float> read_f32(const Json& v) {
  if (v.is_number()) {
    // Out of float range reads as infinity (a plain cast would be undefined there).
    double d = v.get<double>();
    // 1e39 is above the largest float, about 3.4e38, and becomes infinity. A NaN fails both
    // comparisons and passes through the cast as NaN.
    if (d > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    // lowest() is the most negative float; min() would be the smallest positive normal one.
    if (d < std::numeric_limits<float>::lowest()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
  }
  return Error{type_mismatch(v, "f32")};
}

Result<uint64_t> read_u64(const Json& v) {
  if (v.is_number_unsigned()) return v.get<uint64_t>();
  // is_number_integer() is also true for unsigned values, so the unsigned test has to come first.
  // What arrives here is stored signed, and may still be non-negative if the value was built in
  // code.
  if (v.is_number_integer()) {
    int64_t i = v.get<int64_t>();
    if (i >= 0) return static_cast<uint64_t>(i);
    return Error{invalid_value(v, "u64")};
  }
  return Error{type_mismatch(v, "u64")};
}

Result<int64_t> read_i64(const Json& v) {
  if (v.is_number_unsigned()) {
    uint64_t u = v.get<uint64_t>();
    // 9223372036854775807 still fits. One more is an integer but out of range, so it is reported
    // as an invalid value, not an invalid type.
    if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return static_cast<int64_t>(u);
    return Error{invalid_value(v, "i64")};
  }
  if (v.is_number_integer()) return v.get<int64_t>();
  return Error{type_mismatch(v, "i64")};
}

Result<bool> read_bool(const Json& v) {
  if (v.is_boolean()) return v.get<bool>();
  return Error{type_mismatch(v, "a boolean")};
}

Result<Json> read_any(const Json& v) { return v; }

// Null counts as present here: it goes to the reader, and the typed readers refuse it with
// "invalid type: null". The "missing required key" text is for an absent key.
template <class T, class Read>
Result<T> required(const Body& body, std::string_view command, std::string_view key, Read read) {
  auto m = member(body, command, key);
  if (!m) return m.take_error();
  const Json* v = *m;
  if (!v) return Error{invalid_args(key, command, missing_key(command, key))};
  auto r = read(*v);
  if (!r) return Error{invalid_args(key, command, r.error())};
  return std::move(r.value());
}

// Absent and null both give an empty optional, but a present value of the wrong type is still an
// error and is not dropped.
template <class T, class Read>
Result<std::optional<T>> optional(const Body& body, std::string_view command, std::string_view key, Read read) {
  auto m = member(body, command, key);
  if (!m) return m.take_error();
  const Json* v = *m;
  if (!v || v->is_null()) return std::optional<T>();
  auto r = read(*v);
  if (!r) return Error{invalid_args(key, command, r.error())};
  return std::optional<T>(std::move(r.value()));
}

}  // namespace

std::string invalid_args(std::string_view key, std::string_view command, std::string_view detail) {
  std::string s = "invalid args `";
  s += key;
  s += "` for command `";
  s += command;
  s += "`: ";
  s += detail;
  return s;
}

std::string type_mismatch(const Json& value, std::string_view expected) {
  std::string s = "invalid type: " + describe(value) + ", expected ";
  s += expected;
  return s;
}

Result<std::string> arg_string(const Body& b, std::string_view c, std::string_view k) {
  return required<std::string>(b, c, k, read_string);
}
Result<std::optional<std::string>> arg_opt_string(const Body& b, std::string_view c, std::string_view k) {
  return optional<std::string>(b, c, k, read_string);
}
Result<double> arg_f64(const Body& b, std::string_view c, std::string_view k) {
  return required<double>(b, c, k, read_f64);
}
Result<std::optional<double>> arg_opt_f64(const Body& b, std::string_view c, std::string_view k) {
  return optional<double>(b, c, k, read_f64);
}
Result<std::optional<float>> arg_opt_f32(const Body& b, std::string_view c, std::string_view k) {
  return optional<float>(b, c, k, read_f32);
}
Result<uint64_t> arg_u64(const Body& b, std::string_view c, std::string_view k) {
  return required<uint64_t>(b, c, k, read_u64);
}
Result<std::optional<uint64_t>> arg_opt_u64(const Body& b, std::string_view c, std::string_view k) {
  return optional<uint64_t>(b, c, k, read_u64);
}
Result<int64_t> arg_i64(const Body& b, std::string_view c, std::string_view k) {
  return required<int64_t>(b, c, k, read_i64);
}
Result<std::optional<int64_t>> arg_opt_i64(const Body& b, std::string_view c, std::string_view k) {
  return optional<int64_t>(b, c, k, read_i64);
}
Result<bool> arg_bool(const Body& b, std::string_view c, std::string_view k) {
  return required<bool>(b, c, k, read_bool);
}
Result<std::optional<bool>> arg_opt_bool(const Body& b, std::string_view c, std::string_view k) {
  return optional<bool>(b, c, k, read_bool);
}

// Bypasses required(), which would hand a null to read_any() and accept it.
Result<Json> arg_value(const Body& b, std::string_view c, std::string_view k) {
  // A required value must carry something: null stands for "not given", as it does for optionals.
  auto m = member(b, c, k);
  if (!m) return m.take_error();
  const Json* v = *m;
  if (!v || v->is_null()) return Error{invalid_args(k, c, missing_key(c, k))};
  return *v;
}
// A null comes back as an empty optional, not as a Json holding null, because optional() tests for
// it before read_any() runs.
Result<std::optional<Json>> arg_opt_value(const Body& b, std::string_view c, std::string_view k) {
  return optional<Json>(b, c, k, read_any);
}

}  // namespace lx::json
