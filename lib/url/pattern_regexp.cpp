/*
 * Parses a small subset of JavaScript regular expressions into a tree of nodes, and answers two
 * questions about the result: whether a character class accepts a code point, and whether a node
 * can match the empty string. The parser is recursive descent over one string and one
 * forward-moving position: alternatives contain sequences, sequences contain atoms with an
 * optional quantifier, and an atom may open a nested group. Syntax it does not know is refused
 * with an error rather than taken literally, and the emptiness test is used during parsing to
 * refuse some repeats.
 */
#include "url/pattern_regexp.h"

#include <optional>
#include <string>

namespace lx::url {
namespace {

constexpr int kMaxCount = 100;  // bound on {n,m}; the matcher also bounds the whole program

// The set JavaScript uses for "\s", which includes line terminators, the no-break space and
// U+FEFF.
bool is_unicode_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool is_word(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Characters that may follow a backslash to stand for themselves. "-" is not among them;
// char_class accepts "\-" on its own.
bool is_syntax_char(char c) { return std::string_view("^$\\.*+?()[]{}|/").find(c) != std::string_view::npos; }

class RegexpParser {
 public:
  explicit RegexpParser(std::string_view s) : s_(s) {}

  Result<RegexNode> run() {
    auto node = disjunction();
    if (!node) return node;
    // A ")" without an opening "(?:" stops the inner loops without an error, so "a)b" is caught
    // here by the input left over.
    if (i_ != s_.size()) return unsupported();
    return node;
  }

 private:
  Error unsupported() const { return Error{"regular expression group \"(" + std::string(s_) + ")\" is not supported"}; }
  bool at_end() const { return i_ >= s_.size(); }
  char peek() const { return s_[i_]; }

  // Children keep source order, which matters because JavaScript prefers the leftmost alternative
  // that works. An empty alternative, as in "a|", becomes a sequence without children.
  Result<RegexNode> disjunction() {
    RegexNode alt;
    alt.kind = RegexNode::Kind::Alternation;
    while (true) {
      auto seq = alternative();
      if (!seq) return seq;
      alt.children.push_back(std::move(*seq));
      if (at_end() || peek() != '|') break;
      ++i_;
    }
    // Without a "|" the sequence is returned directly and no alternation node is made.
    if (alt.children.size() == 1) return std::move(alt.children[0]);
    return alt;
  }

  Result<RegexNode> alternative() {
    RegexNode seq;
    seq.kind = RegexNode::Kind::Sequence;
    // "|" and ")" are left unread for disjunction and for the group branch of atom.
    while (!at_end() && peek() != '|' && peek() != ')') {
      auto atom = this->atom();
      if (!atom) return atom;
      auto term = quantified(std::move(*atom));
      if (!term) return term;
      seq.children.push_back(std::move(*term));
    }
    return seq;
  }

  // Wraps the atom in a repeat node if a quantifier follows, otherwise hands it back unchanged. A
  // max of -1 means no upper bound: "{2}" gives 2 and 2, "{2,}" gives 2 and -1, "{2,5}" gives 2
  // and 5.
  Result<RegexNode> quantified(RegexNode atom) {
    if (at_end()) return atom;
    int min, max;
    const char c = peek();
    if (c == '*') { min = 0; max = -1; ++i_; }
    else if (c == '+') { min = 1; max = -1; ++i_; }
    else if (c == '?') { min = 0; max = 1; ++i_; }
    else if (c == '{') {
      ++i_;
      auto n = number();
      if (!n) return unsupported();
      min = max = *n;
      if (!at_end() && peek() == ',') {
        ++i_;
        max = -1;
        if (!at_end() && peek() != '}') {
          auto m = number();
          if (!m || *m < min) return unsupported();
          max = *m;
        }
      }
      if (at_end() || peek() != '}') return unsupported();
      ++i_;
    } else {
      return atom;
    }
    RegexNode rep;
    rep.kind = RegexNode::Kind::Repeat;
    rep.min = min;
    rep.max = max;
    // A "?" here belongs to the quantifier and makes it lazy, so it has to be read before the
    // check for a second quantifier below.
    if (!at_end() && peek() == '?') {
      rep.greedy = false;
      ++i_;
    }
    // An iteration that matches nothing is refused by JavaScript's rules in a way the matcher
    // does not model, so such bodies are not accepted.
    if (can_match_empty(atom)) return unsupported();
    rep.children.push_back(std::move(atom));
    if (!at_end() && (peek() == '*' || peek() == '+' || peek() == '?' || peek() == '{')) return unsupported();
    return rep;
  }

  // Gives none when there is no digit, as in "{,3}", or when the count is above the bound.
  std::optional<int> number() {
    int v = 0;
    size_t start = i_;
    while (!at_end() && peek() >= '0' && peek() <= '9') {
      v = v * 10 + (peek() - '0');
      // Testing after each digit keeps v from overflowing on long input: it is at most 100 before
      // a step, so at most 1009 after it.
      if (v > kMaxCount) return std::nullopt;
      ++i_;
    }
    if (i_ == start) return std::nullopt;
    return v;
  }

  // One escape after "\" that stands for a class or a single character.
  bool escape(CharClass& cls, int& single) {
    if (at_end()) return false;
    const char e = s_[i_++];
    // Stays -1 when the escape sets a class flag, which is how callers tell "\d" from a single
    // character.
    single = -1;
    switch (e) {
      case 'd': cls.digit = true; return true;
      case 'D': cls.not_digit = true; return true;
      case 's': cls.space = true; return true;
      case 'S': cls.not_space = true; return true;
      case 'w': cls.word = true; return true;
      case 'W': cls.not_word = true; return true;
      case 'n': single = '\n'; return true;
      case 'r': single = '\r'; return true;
      case 't': single = '\t'; return true;
      case 'f': single = '\f'; return true;
      case 'v': single = '\v'; return true;
      default:
        // Other letters and digits, such as "\b" or "\1", are refused and not read as plain
        // characters.
        if (is_syntax_char(e)) {
          single = static_cast<unsigned char>(e);
          return true;
        }
        return false;
    }
  }

  // The caller must have checked that a character is left, since peek does not.
  Result<RegexNode> atom() {
    const char c = peek();
    RegexNode node;
    if (c == '.') {
      ++i_;
      node.kind = RegexNode::Kind::Any;
      return node;
    }
    if (c == '(') {
      // Only non-capturing groups are accepted; capturing groups, named groups and lookarounds all
      // fail this test.
      if (s_.substr(i_, 3) != "(?:") return unsupported();
      i_ += 3;
      auto inner = disjunction();
      if (!inner) return inner;
      if (at_end() || peek() != ')') return unsupported();
      ++i_;
      // The group leaves no node of its own. A quantifier after ")" then applies to the whole
      // inner node.
      return inner;
    }
    if (c == '[') return char_class();
    if (c == '\\') {
      ++i_;
      CharClass cls;
      int single;
      if (!escape(cls, single)) return unsupported();
      if (single >= 0) {
        node.kind = RegexNode::Kind::Char;
        node.ch = static_cast<unsigned char>(single);
      } else {
        node.kind = RegexNode::Kind::Class;
        node.cls = cls;
      }
      return node;
    }
    // These cannot start an atom. A quantifier that gets here has nothing to repeat, as in "*a".
    if (c == '^' || c == '$' || c == ')' || c == ']' || c == '{' || c == '}' || c == '*' || c == '+' || c == '?' ||
        c == '|')
      return unsupported();
    ++i_;
    node.kind = RegexNode::Kind::Char;
    node.ch = static_cast<unsigned char>(c);
    return node;
  }

  // Starts on the "[". Members are collected as a union and the negation is only recorded, to be
  // applied in CharClass::matches. "[]" is accepted and matches nothing, while "[^]" matches any
  // character.
  Result<RegexNode> char_class() {
    ++i_;  // [
    RegexNode node;
    node.kind = RegexNode::Kind::Class;
    CharClass& cls = node.cls;
    if (!at_end() && peek() == '^') {
      cls.negated = true;
      ++i_;
    }
    // Plain members only: letters, digits, "_", escapes and ranges between them. Other
    // punctuation has extra meanings with the "v" flag, so it has to be escaped.
    auto member = [&](int& single) -> bool {
      if (at_end()) return false;
      const char c = peek();
      if (c == '\\') {
        ++i_;
        if (!at_end() && peek() == '-') {
          ++i_;
          single = '-';
          return true;
        }
        return escape(cls, single);
      }
      if (is_word(static_cast<unsigned char>(c))) {
        ++i_;
        single = static_cast<unsigned char>(c);
        return true;
      }
      return false;
    };
    while (true) {
      if (at_end()) return unsupported();
      if (peek() == ']') {
        ++i_;
        break;
      }
      int first;
      if (!member(first)) return unsupported();
      // A "-" after a member always means a range, so "[a-]" is refused and a literal dash needs
      // "\-".
      if (!at_end() && peek() == '-') {
        ++i_;
        int last;
        // A negative value marks a class escape, which cannot bound a range: "[\d-z]" is refused,
        // and so is the reversed "[z-a]".
        if (first < 0 || !member(last) || last < 0 || last < first) return unsupported();
        // "a-c" adds the codes 97, 98 and 99. The accepted members are ASCII, so the cast loses
        // nothing.
        for (int ch = first; ch <= last; ++ch) cls.add(static_cast<unsigned char>(ch));
      } else if (first >= 0) {
        cls.add(static_cast<unsigned char>(first));
      }
    }
    return node;
  }

  std::string_view s_;
  size_t i_ = 0;
};

}  // namespace

bool CharClass::matches(char32_t c, bool ignore_case) const {
  bool in;
  // Listed characters are ASCII, so above that range only the flags can match, and "\D" and "\W"
  // always do. With ignore_case the other case is looked up as well, 32 away: "A" is 65 and "a" is
  // 97.
  if (c < 0x80) {
    const auto b = static_cast<unsigned char>(c);
    in = has(b) || (ignore_case && b >= 'a' && b <= 'z' && has(static_cast<unsigned char>(b - 32))) ||
         (ignore_case && b >= 'A' && b <= 'Z' && has(static_cast<unsigned char>(b + 32)));
    in = in || (digit && b >= '0' && b <= '9') || (not_digit && !(b >= '0' && b <= '9')) ||
         (space && is_unicode_space(c)) || (not_space && !is_unicode_space(c)) || (word && is_word(c)) ||
         (not_word && !is_word(c));
  } else {
    in = not_digit || (space && is_unicode_space(c)) || (not_space && !is_unicode_space(c)) || not_word;
  }
  // Negation comes last, over the whole union: "[^a]" with ignore_case rejects "A", because "A"
  // first counts as a member.
  return in != negated;
}

// A sequence can be empty if its children all can, which includes having none; an alternation
// needs just one such branch. So "(?:a|b*)" can match nothing, and the parser refuses "(?:a|b*)+".
bool can_match_empty(const RegexNode& node) {
  switch (node.kind) {
    case RegexNode::Kind::Char:
    case RegexNode::Kind::Class:
    case RegexNode::Kind::Any:
      return false;
    case RegexNode::Kind::Sequence:
      for (const auto& c : node.children)
        if (!can_match_empty(c)) return false;
      return true;
    case RegexNode::Kind::Alternation:
      for (const auto& c : node.children)
        if (can_match_empty(c)) return true;
      return false;
    case RegexNode::Kind::Repeat:
      // quantified gives a repeat node exactly one child, so index 0 is valid for the trees built
      // here.
      return node.min == 0 || can_match_empty(node.children[0]);
  }
  // Only a kind outside the cases above would get here; true is the careful answer, since it makes
  // the parser refuse the repeat.
  return true;
}

Result<RegexNode> parse_regexp(std::string_view source) { return RegexpParser(source).run(); }

}  // namespace lx::url
