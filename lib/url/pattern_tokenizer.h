// Splits a pattern string into tokens: groups, names, regular expressions, modifiers, text.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "sys/result.h"

namespace lx::url {

enum class TokenType { Open, Close, Regexp, Name, Char, EscapedChar, OtherModifier, Asterisk, End, InvalidChar };

struct Token {
  TokenType type;
  size_t index;       // byte offset of the token in the input
  std::string value;  // its text (a name without ":", a regexp without the parentheses)
};

enum class TokenizePolicy { Strict, Lenient };

// input is valid UTF-8. Strict refuses malformed names and regexps; lenient keeps them as
// invalid-char tokens.
Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy);

// Whether c may appear in a group name (first: at its start).
bool is_valid_name_code_point(char32_t c, bool first);

}  // namespace lx::url
