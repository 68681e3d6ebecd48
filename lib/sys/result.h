// Errors are values: a Result holds either the value or the exact text a caller reports.
#pragma once
#include <string>
#include <utility>
#include <variant>

namespace lx {

// The failure side of a Result: the whole text, as the caller will show it.
struct Error {
  std::string text;
};

struct Unit {};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error.text)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const { return std::get<1>(v_); }
  // Passes the failure on unchanged to a Result of another type.
  Error take_error() const { return Error{error()}; }

 private:
  std::variant<T, std::string> v_;
};

using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace lx
