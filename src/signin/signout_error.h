// The failure of sign out everywhere and of the mint, share and forget jobs alike.
#pragma once
#include <string>
#include <utility>
#include <variant>

namespace lumox {

struct SignoutError {
  enum class Kind { Busy, Refused, NoVault, Other };
  Kind kind = Kind::Other;
  // Only for Other: a fixed text of this program ("bad-token", "unavailable", ...), never a
  // message of a library or of the system.
  std::string carried;

  static SignoutError busy() { return {Kind::Busy, {}}; }
  static SignoutError refused() { return {Kind::Refused, {}}; }
  static SignoutError no_vault() { return {Kind::NoVault, {}}; }
  static SignoutError other(std::string word) { return {Kind::Other, std::move(word)}; }

  std::string text() const {
    switch (kind) {
      case Kind::Busy: return "busy";
      case Kind::Refused: return "refused";
      case Kind::NoVault: return "no-vault";
      case Kind::Other: break;
    }
    return carried;
  }
};

// A value, or the SignoutError that stopped the operation.
template <class T>
class [[nodiscard]] SigninOutcome {
 public:
  SigninOutcome(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  SigninOutcome(SignoutError error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  const T& value() const { return std::get<0>(v_); }
  const SignoutError& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, SignoutError> v_;
};

}  // namespace lumox
