// The regular expressions allowed inside "(...)" groups: a subset of JavaScript's (with the
// "v" flag) that is matched exactly by the component matcher. Anything outside it is refused.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "sys/result.h"

namespace lx::url {

// A character class: the ASCII members, which class escapes it holds (for code points past
// ASCII) and whether it is negated.
struct CharClass {
  std::array<uint64_t, 2> ascii{};
  bool digit = false, not_digit = false, space = false, not_space = false, word = false, not_word = false;
  bool negated = false;

  void add(unsigned char c) { ascii[c >> 6] |= uint64_t{1} << (c & 63); }
  bool has(unsigned char c) const { return (ascii[c >> 6] >> (c & 63)) & 1u; }
  // c is the case-folded input code point when matching without regard to case.
  bool matches(char32_t c, bool ignore_case) const;
};

struct RegexNode {
  enum class Kind { Char, Class, Any, Sequence, Alternation, Repeat };
  Kind kind = Kind::Sequence;
  unsigned char ch = 0;
  CharClass cls;
  std::vector<RegexNode> children;  // Sequence, Alternation; Repeat has one
  int min = 0, max = -1;            // Repeat; max -1 = unbounded
  bool greedy = true;
};

// Parses the text between the parentheses of a regexp group.
Result<RegexNode> parse_regexp(std::string_view source);

bool can_match_empty(const RegexNode& node);

}  // namespace lx::url
