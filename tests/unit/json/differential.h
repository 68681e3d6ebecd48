// parse_json held against nlohmann's parser on one text; shared by the unit tests and the fuzz
// target. nlohmann's verdict is the reference, with the reader's documented differences applied.
#pragma once
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/fast_parse.h"

namespace lx::json::differential {

using Json = nlohmann::json;

// Same type (unsigned, signed and float apart), same bits for floats (so -0.0 is not 0.0), same
// keys in the same order.
inline bool identical(const Json& a, const Json& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Json::value_t::number_float: {
      double x = a.get<double>(), y = b.get<double>();
      return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case Json::value_t::array: {
      auto& p = *a.get_ptr<const Json::array_t*>();
      auto& q = *b.get_ptr<const Json::array_t*>();
      if (p.size() != q.size()) return false;
      for (size_t i = 0; i < p.size(); ++i)
        if (!identical(p[i], q[i])) return false;
      return true;
    }
    case Json::value_t::object: {
      auto& p = *a.get_ptr<const Json::object_t*>();
      auto& q = *b.get_ptr<const Json::object_t*>();
      if (p.size() != q.size()) return false;
      for (auto i = p.begin(), j = q.begin(); i != p.end(); ++i, ++j)
        if (i->first != j->first || !identical(i->second, j->second)) return false;
      return true;
    }
    default:
      return a == b;
  }
}

// Nesting depth of arrays and objects, without recursion: nlohmann accepts any depth.
inline int depth(const Json& root) {
  int deepest = 0;
  std::vector<std::pair<const Json*, int>> todo{{&root, 0}};
  while (!todo.empty()) {
    auto [v, d] = todo.back();
    todo.pop_back();
    if (!v->is_structured()) continue;
    deepest = std::max(deepest, d + 1);
    for (auto& child : *v) todo.emplace_back(&child, d + 1);
  }
  return deepest;
}

// Empty when parse_json agrees with nlohmann on `text`, else what differs. With lone surrogates
// refused the two must agree exactly; read as U+FFFD, only a text refused for one may differ.
inline std::string disagreement(std::string_view text) {
  Json reference = Json::parse(text.begin(), text.end(), nullptr, false);
  bool want_ok = !reference.is_discarded() && text.find('\0') == std::string_view::npos &&
                 depth(reference) <= kMaxJsonDepth;
  auto strict = parse_json(text, LoneSurrogate::reject);
  if (strict.ok() != want_ok)
    return want_ok ? "refused what nlohmann accepts: " + strict.error() : "accepted what nlohmann refuses";
  if (!strict.ok() && strict.error().empty()) return "refused without a reason";
  if (strict.ok() && !identical(*strict, reference))
    return "different value: " + strict->dump(-1, ' ', true, Json::error_handler_t::replace) + " against " +
           reference.dump(-1, ' ', true, Json::error_handler_t::replace);
  auto lenient = parse_json(text);
  if (strict.ok()) {
    if (!lenient.ok() || !identical(*lenient, *strict)) return "lenient reading differs from the strict one";
  } else if (lenient.ok() && strict.error().rfind("unpaired surrogate", 0) != 0) {
    return "lenient reading accepts what is refused for another reason: " + strict.error();
  }
  return {};
}

}  // namespace lx::json::differential
