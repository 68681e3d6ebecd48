/*
 * Turns a pattern string into a flat token list in one left-to-right pass. The run loop decodes
 * the code point at index_, picks a branch by it and adds a token; index_ marks the start of the
 * current token while next_ runs ahead during scanning. Adding a token is what moves index_ on, so
 * a branch must add one or return an error, or the loop would never end. Offsets count bytes,
 * though comparisons are on decoded code points.
 */
#include "url/pattern_tokenizer.h"

#include <algorithm>

#include "sys/text.h"

namespace lx::url {
namespace {

struct CodePointRange {
  char32_t first, last;
};
#include "url/identifier_ranges.inc"

// Needs a table sorted by first with no overlaps: only the range just before the first one
// starting after c can hold it. With ranges 65-90 and 97-122, c = 95 lands on 97, steps back to
// 65-90 and fails 95 <= 90.
template <size_t N>
bool in_table(const CodePointRange (&table)[N], char32_t c) {
  auto it = std::upper_bound(std::begin(table), std::end(table), c,
                             [](char32_t v, const CodePointRange& r) { return v < r.first; });
  return it != std::begin(table) && c <= std::prev(it)->last;
}

class Tokenizer {
 public:
  Tokenizer(std::string_view input, TokenizePolicy policy) : in_(input), policy_(policy) {}

  Result<std::vector<Token>> run();

 private:
  // Reads the code point at next_, advancing next_.
  void get_next() {
    if (next_ >= in_.size()) {
      cp_ = 0;
      return;
    }
    cp_ = sys::next_scalar(in_, next_);
  }
  void seek(size_t i) {
    next_ = i;
    get_next();
  }
  // The value may be narrower than the text consumed: for "(ab)" at offset 0 the value starts at 1
  // with length 2, while index_ moves to 4.
  void add(TokenType type, size_t next_pos, size_t value_pos, size_t value_len) {
    tokens_.push_back(Token{type, index_, std::string(in_.substr(value_pos, value_len))});
    index_ = next_pos;
  }
  void add_default_length(TokenType type, size_t next_pos, size_t value_pos) {
    add(type, next_pos, value_pos, next_pos - value_pos);
  }
  void add_default(TokenType type) { add_default_length(type, next_, index_); }
  // In lenient mode scanning resumes at next_pos, so after a bad "(" only that character is
  // consumed and the rest is tokenized afresh.
  Status error(size_t next_pos, size_t value_pos) {
    if (policy_ == TokenizePolicy::Strict) return Error{"invalid pattern"};
    add_default_length(TokenType::InvalidChar, next_pos, value_pos);
    return ok_status();
  }

  std::string_view in_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  size_t index_ = 0, next_ = 0;
  char32_t cp_ = 0;
};

Result<std::vector<Token>> Tokenizer::run() {
  while (index_ < in_.size()) {
    seek(index_);
    if (cp_ == U'*') {
      add_default(TokenType::Asterisk);
      continue;
    }
    if (cp_ == U'+' || cp_ == U'?') {
      add_default(TokenType::OtherModifier);
      continue;
    }
    if (cp_ == U'\\') {
      if (next_ >= in_.size()) {
        if (auto st = error(next_, index_); !st) return st.take_error();
        continue;
      }
      // The value starts after the backslash, while the token's index still points at the
      // backslash.
      const size_t escaped = next_;
      get_next();
      add_default_length(TokenType::EscapedChar, next_, escaped);
      continue;
    }
    if (cp_ == U'{') {
      add_default(TokenType::Open);
      continue;
    }
    if (cp_ == U'}') {
      add_default(TokenType::Close);
      continue;
    }
    if (cp_ == U':') {
      size_t pos = next_;
      const size_t start = pos;
      while (pos < in_.size()) {
        seek(pos);
        // next_ is already past the rejected code point, so pos, not next_, ends the name: ":id/"
        // stops with pos = 3 and value "id".
        if (!is_valid_name_code_point(cp_, pos == start)) break;
        pos = next_;
      }
      if (pos <= start) {
        if (auto st = error(start, index_); !st) return st.take_error();
        continue;
      }
      add_default_length(TokenType::Name, pos, start);
      continue;
    }
    if (cp_ == U'(') {
      int depth = 1;
      size_t pos = next_;
      const size_t start = pos;
      bool failed = false;
      while (pos < in_.size()) {
        seek(pos);
        if (cp_ >= 0x80 || (pos == start && cp_ == U'?')) {
          failed = true;
          break;
        }
        if (cp_ == U'\\') {
          if (next_ >= in_.size()) {
            failed = true;
            break;
          }
          // An escaped character is skipped whole, so "\)" does not change depth.
          get_next();
          if (cp_ >= 0x80) {
            failed = true;
            break;
          }
          pos = next_;
          continue;
        }
        if (cp_ == U')') {
          if (--depth == 0) {
            pos = next_;
            break;
          }
        } else if (cp_ == U'(') {
          ++depth;
          if (next_ >= in_.size()) {
            failed = true;
            break;
          }
          // A nested group must start with "(?". This only peeks: next_ is put back so that the
          // "?" goes through the loop as well.
          const size_t temporary = next_;
          get_next();
          if (cp_ != U'?') {
            failed = true;
            break;
          }
          next_ = temporary;
        }
        pos = next_;
      }
      if (failed) {
        if (auto st = error(start, index_); !st) return st.take_error();
        continue;
      }
      if (depth != 0) {
        if (auto st = error(start, index_); !st) return st.take_error();
        continue;
      }
      // pos is past the closing parenthesis, hence the extra 1: "(ab)" has start 1, pos 4 and
      // length 2.
      const size_t length = pos - start - 1;
      if (length == 0) {
        if (auto st = error(start, index_); !st) return st.take_error();
        continue;
      }
      add(TokenType::Regexp, pos, start, length);
      continue;
    }
    add_default(TokenType::Char);
  }
  add_default_length(TokenType::End, index_, index_);
  return std::move(tokens_);
}

}  // namespace

bool is_valid_name_code_point(char32_t c, bool first) {
  if (c == U'$') return true;
  if (first) return c == U'_' || in_table(kIdStart, c);
  // The zero-width non-joiner and joiner are accepted only after the first code point.
  return c == 0x200C || c == 0x200D || in_table(kIdContinue, c);
}

Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

}  // namespace lx::url
