#include "url/pattern_matcher.h"

#include <cstdint>
#include <memory>

#include "sys/text.h"

namespace lx::url {
namespace {

unsigned char fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// The code point at pos and its length. Folded, it is compared the way a case-insensitive
// JavaScript expression compares: simple case folding, where only U+017F and U+212A fold onto
// ASCII letters from outside ASCII.
char32_t read_code_point(std::string_view in, size_t pos, size_t& len, bool folded) {
  const auto lead = static_cast<unsigned char>(in[pos]);
  if (lead < 0x80) {
    len = 1;
    return folded ? fold(lead) : lead;
  }
  size_t i = pos;
  const char32_t c = sys::next_scalar(in, i);
  len = i - pos;
  if (folded && c == 0x017F) return U's';
  if (folded && c == 0x212A) return U'k';
  return c;
}

bool is_line_terminator(char32_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }

// "*" is (.*), which stops at line terminators.
bool has_line_terminator(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\n' || c == '\r') return true;
    if (c == '\xE2' && i + 2 < s.size() && s[i + 1] == '\x80' && (s[i + 2] == '\xA8' || s[i + 2] == '\xA9')) return true;
  }
  return false;
}

// Nested counted repeats multiply; a bound keeps compiling and matching small.
constexpr size_t kMaxProgram = 20000;
// Above this many (instruction, position) pairs the visited set is kept in pages, allocated as
// positions are reached, so memory follows the work done rather than the input's length.
constexpr size_t kDenseVisitedLimit = size_t{1} << 24;
constexpr size_t kPageBits = 4096;

// The (instruction, position) pairs already tried.
class VisitedSet {
 public:
  VisitedSet(size_t instructions, size_t width) : width_(width), dense_(instructions * width <= kDenseVisitedLimit) {
    if (dense_) bits_.assign((instructions * width + 63) / 64, 0);
    else pages_.resize(instructions);
  }
  // Marks the pair; false when it was marked already.
  bool insert(size_t pc, size_t pos) {
    uint64_t* words;
    size_t bit;
    if (dense_) {
      words = bits_.data();
      bit = pc * width_ + pos;
    } else {
      auto& table = pages_[pc];
      if (table.empty()) table.resize(width_ / kPageBits + 1);
      auto& page = table[pos / kPageBits];
      if (!page) page = std::make_unique<uint64_t[]>(kPageBits / 64);
      words = page.get();
      bit = pos % kPageBits;
    }
    uint64_t& word = words[bit / 64];
    const uint64_t mask = uint64_t{1} << (bit % 64);
    if (word & mask) return false;
    word |= mask;
    return true;
  }

 private:
  size_t width_;
  bool dense_;
  std::vector<uint64_t> bits_;
  std::vector<std::vector<std::unique_ptr<uint64_t[]>>> pages_;
};

}  // namespace

// The programs mirror the regular expression each part becomes:
//   fixed text           text, or (?:text)? / (?:text)* / (?:text)+
//   group, no affixes    (R) / (R)? / ((?:R)*) / ((?:R)+)
//   group with affixes   (?:P(R)S) / (?:P(R)S)? ; repeated: (?:P((?:R)(?:SP(?:R))*)S) with ? for *
// where R is [^delimiter]+? for a named group, .* for a wildcard and the group's own expression
// for a regexp group. Split tries its first target first, which gives greedy and lazy
// quantifiers their order.
Result<ComponentMatcher> ComponentMatcher::build(const std::vector<Part>& parts, const PatternOptions& options,
                                                 bool general_only) {
  ComponentMatcher m;
  m.delimiter_ = options.delimiter;
  m.ignore_case_ = options.ignore_case;
  if (!general_only) {
    auto plain_text = [](const Part& p) { return p.type == PartType::FixedText && p.modifier == PartModifier::None; };
    auto plain_star = [](const Part& p) {
      return p.type == PartType::FullWildcard && p.modifier == PartModifier::None && p.prefix.empty() &&
             p.suffix.empty();
    };
    if (parts.size() == 1 && plain_star(parts[0])) {
      m.shape_ = Shape::Anything;
      m.groups_ = 1;
      return m;
    }
    bool all_fixed = true;
    for (const auto& p : parts) all_fixed = all_fixed && plain_text(p);
    if (all_fixed && !m.ignore_case_) {
      m.shape_ = Shape::Exact;
      for (const auto& p : parts) m.exact_ += p.value;
      return m;
    }
    // "text*" and "*text", as in "/app/*" and "*.example.com".
    if (parts.size() == 2 && !m.ignore_case_ && plain_text(parts[0]) && plain_star(parts[1])) {
      m.shape_ = Shape::Prefix;
      m.exact_ = parts[0].value;
      m.groups_ = 1;
      return m;
    }
    if (parts.size() == 2 && !m.ignore_case_ && plain_star(parts[0]) && plain_text(parts[1])) {
      m.shape_ = Shape::Suffix;
      m.exact_ = parts[1].value;
      m.groups_ = 1;
      return m;
    }
  }
  for (const auto& part : parts) {
    if (part.type != PartType::Regexp) continue;
    auto node = parse_regexp(part.value);
    if (!node) return node.take_error();
    // (R)? and ((?:R)*) with an R that can match nothing hit the same empty-iteration rule.
    if (part.prefix.empty() && part.suffix.empty() && part.modifier != PartModifier::None && can_match_empty(*node))
      return Error{"regular expression group \"(" + part.value + ")\" is not supported with a modifier"};
    m.regexps_.push_back(std::move(*node));
  }
  for (const auto& part : parts)
    if (auto st = m.emit_part(part); !st) return st.take_error();
  m.emit(Op::Match);
  if (m.program_.size() > kMaxProgram) return Error{"pattern too complex"};
  return m;
}

void ComponentMatcher::emit_literal(const std::string& text) {
  if (text.empty()) return;
  Inst inst;
  inst.op = Op::Literal;
  inst.text = text;
  if (ignore_case_)
    for (char& c : inst.text) c = static_cast<char>(fold(static_cast<unsigned char>(c)));
  program_.push_back(std::move(inst));
}

void ComponentMatcher::emit_optional(const RegexNode& node, bool greedy, int count) {
  // count nested optional copies: (?:X(?:X(?:X)?)?)?, all leaving to the same place.
  std::vector<int> splits;
  for (int i = 0; i < count; ++i) {
    splits.push_back(pc());
    emit(Op::Split);
    emit_node(node);
  }
  for (int s : splits) {
    Inst& inst = program_[static_cast<size_t>(s)];
    if (greedy) {
      inst.x = s + 1;
      inst.y = pc();
    } else {
      inst.x = pc();
      inst.y = s + 1;
    }
  }
}

void ComponentMatcher::emit_node(const RegexNode& node) {
  switch (node.kind) {
    case RegexNode::Kind::Char:
      emit_literal(std::string(1, static_cast<char>(node.ch)));
      return;
    case RegexNode::Kind::Any:
      emit(Op::AnyButNewline);
      return;
    case RegexNode::Kind::Class:
      classes_.push_back(node.cls);
      emit(Op::Class, static_cast<int>(classes_.size() - 1));
      return;
    case RegexNode::Kind::Sequence:
      for (const auto& c : node.children) emit_node(c);
      return;
    case RegexNode::Kind::Alternation: {
      std::vector<int> jumps;
      for (size_t i = 0; i < node.children.size(); ++i) {
        int split = -1;
        if (i + 1 < node.children.size()) {
          split = pc();
          emit(Op::Split, split + 1, 0);
        }
        emit_node(node.children[i]);
        if (i + 1 < node.children.size()) {
          jumps.push_back(pc());
          emit(Op::Jump);
          program_[static_cast<size_t>(split)].y = pc();
        }
      }
      for (int j : jumps) program_[static_cast<size_t>(j)].x = pc();
      return;
    }
    case RegexNode::Kind::Repeat: {
      const RegexNode& body = node.children[0];
      for (int i = 0; i < node.min; ++i) emit_node(body);
      if (node.max >= 0) {
        emit_optional(body, node.greedy, node.max - node.min);
        return;
      }
      const int loop = pc();
      emit(Op::Split);
      emit_node(body);
      emit(Op::Jump, loop);
      Inst& split = program_[static_cast<size_t>(loop)];
      split.x = node.greedy ? loop + 1 : pc();
      split.y = node.greedy ? pc() : loop + 1;
      return;
    }
  }
}

void ComponentMatcher::emit_regexp_value(const Part& part) {
  if (part.type == PartType::SegmentWildcard) {
    // [^d]+? : one, then as few more as will do.
    const int start = pc();
    emit(Op::NotDelimiter);
    emit(Op::Split, pc() + 1, start);
  } else if (part.type == PartType::FullWildcard) {
    // .* : as many as will do.
    const int loop = pc();
    emit(Op::Split, loop + 1, 0);
    emit(Op::AnyButNewline);
    emit(Op::Jump, loop);
    program_[static_cast<size_t>(loop)].y = pc();
  } else {
    emit_node(regexps_[static_cast<size_t>(regexp_cursor_++)]);
  }
}

Status ComponentMatcher::emit_part(const Part& part) {
  const PartModifier m = part.modifier;
  if (part.type == PartType::FixedText) {
    if (part.value.empty()) return ok_status();  // (?:)? and friends match only the empty string
    switch (m) {
      case PartModifier::None:
        emit_literal(part.value);
        break;
      case PartModifier::Optional: {
        const int split = pc();
        emit(Op::Split, split + 1, 0);
        emit_literal(part.value);
        program_[static_cast<size_t>(split)].y = pc();
        break;
      }
      case PartModifier::ZeroOrMore: {
        const int loop = pc();
        emit(Op::Split, loop + 1, 0);
        emit_literal(part.value);
        emit(Op::Jump, loop);
        program_[static_cast<size_t>(loop)].y = pc();
        break;
      }
      case PartModifier::OneOrMore: {
        const int start = pc();
        emit_literal(part.value);
        emit(Op::Split, start, pc() + 1);
        break;
      }
    }
    return ok_status();
  }
  const int slot = 2 * groups_++;
  const bool repeated = m == PartModifier::ZeroOrMore || m == PartModifier::OneOrMore;
  if (part.prefix.empty() && part.suffix.empty() && part.type == PartType::FullWildcard && m != PartModifier::None) {
    // An optional or repeated iteration may not match the empty string, so (.*)? is (.+)? and
    // ((?:.*)*) and ((?:.*)+) capture what (.*) would.
    int split = -1;
    if (m == PartModifier::Optional) {
      split = pc();
      emit(Op::Split, split + 1, 0);
    }
    emit(Op::Save, slot);
    if (m == PartModifier::Optional) emit(Op::AnyButNewline);
    emit_regexp_value(part);
    emit(Op::Save, slot + 1);
    if (split >= 0) program_[static_cast<size_t>(split)].y = pc();
    return ok_status();
  }
  if (part.prefix.empty() && part.suffix.empty()) {
    if (!repeated) {
      int split = -1;
      if (m == PartModifier::Optional) {
        split = pc();
        emit(Op::Split, split + 1, 0);
      }
      emit(Op::Save, slot);
      emit_regexp_value(part);
      emit(Op::Save, slot + 1);
      if (split >= 0) program_[static_cast<size_t>(split)].y = pc();
      return ok_status();
    }
    emit(Op::Save, slot);
    if (m == PartModifier::ZeroOrMore) {
      const int loop = pc();
      emit(Op::Split, loop + 1, 0);
      emit_regexp_value(part);
      emit(Op::Jump, loop);
      program_[static_cast<size_t>(loop)].y = pc();
    } else {
      const int start = pc();
      emit_regexp_value(part);
      emit(Op::Split, start, pc() + 1);
    }
    emit(Op::Save, slot + 1);
    return ok_status();
  }
  int split = -1;
  if (m == PartModifier::Optional || m == PartModifier::ZeroOrMore) {
    split = pc();
    emit(Op::Split, split + 1, 0);
  }
  emit_literal(part.prefix);
  emit(Op::Save, slot);
  emit_regexp_value(part);
  if (repeated) {
    // The expression appears twice here; the second copy reads the same parsed regexp.
    if (part.type == PartType::Regexp) --regexp_cursor_;
    const int loop = pc();
    emit(Op::Split, loop + 1, 0);
    emit_literal(part.suffix);
    emit_literal(part.prefix);
    emit_regexp_value(part);
    emit(Op::Jump, loop);
    program_[static_cast<size_t>(loop)].y = pc();
  }
  emit(Op::Save, slot + 1);
  emit_literal(part.suffix);
  if (split >= 0) program_[static_cast<size_t>(split)].y = pc();
  return ok_status();
}

// Depth-first search in priority order. A (instruction, position) pair that was reached once
// and failed fails again, whatever the captures (there are no back-references), so each pair is
// tried at most once: time and memory stay within program size times input size.
bool ComponentMatcher::run(std::string_view input, std::vector<long>& slots) const {
  const size_t n = input.size();
  const size_t width = n + 1;
  VisitedSet visited(program_.size(), width);
  struct Frame {
    int pc;
    long pos;  // for a capture restore: the old slot value
    bool restore;
  };
  std::vector<Frame> stack;
  stack.push_back(Frame{0, 0, false});
  while (!stack.empty()) {
    Frame f = stack.back();
    stack.pop_back();
    if (f.restore) {
      slots[static_cast<size_t>(program_[static_cast<size_t>(f.pc)].x)] = f.pos;
      continue;
    }
    int pc = f.pc;
    size_t pos = static_cast<size_t>(f.pos);
    while (true) {
      if (!visited.insert(static_cast<size_t>(pc), pos)) break;
      const Inst& inst = program_[static_cast<size_t>(pc)];
      bool alive = true;
      switch (inst.op) {
        case Op::Match:
          if (pos == n) return true;
          alive = false;
          break;
        case Op::Literal: {
          const std::string& t = inst.text;
          if (!ignore_case_) {
            alive = input.compare(pos, t.size(), t) == 0;
            if (alive) pos += t.size();
          } else {
            for (size_t i = 0; i < t.size() && alive; ++i) {
              size_t len;
              alive = pos < n && read_code_point(input, pos, len, true) == static_cast<unsigned char>(t[i]);
              if (alive) pos += len;
            }
          }
          if (alive) ++pc;
          break;
        }
        case Op::NotDelimiter:
        case Op::AnyButNewline:
        case Op::Class: {
          if (pos >= n) {
            alive = false;
            break;
          }
          size_t len;
          const char32_t c = read_code_point(input, pos, len, inst.op == Op::Class && ignore_case_);
          if (inst.op == Op::NotDelimiter) alive = delimiter_.empty() || c != static_cast<unsigned char>(delimiter_[0]);
          else if (inst.op == Op::AnyButNewline) alive = !is_line_terminator(c);
          else alive = classes_[static_cast<size_t>(inst.x)].matches(c, ignore_case_);
          if (alive) {
            pos = std::min(n, pos + len);
            ++pc;
          }
          break;
        }
        case Op::Split:
          stack.push_back(Frame{inst.y, static_cast<long>(pos), false});
          pc = inst.x;
          break;
        case Op::Jump:
          pc = inst.x;
          break;
        case Op::Save:
          stack.push_back(Frame{pc, slots[static_cast<size_t>(inst.x)], true});
          slots[static_cast<size_t>(inst.x)] = static_cast<long>(pos);
          ++pc;
          break;
      }
      if (!alive) break;
    }
  }
  return false;
}

namespace {

// For Prefix and Suffix: what "*" takes, or none.
std::optional<std::string_view> wildcard_part(std::string_view input, std::string_view text, bool text_first) {
  if (input.size() < text.size()) return std::nullopt;
  std::string_view rest;
  if (text_first) {
    if (input.substr(0, text.size()) != text) return std::nullopt;
    rest = input.substr(text.size());
  } else {
    if (input.substr(input.size() - text.size()) != text) return std::nullopt;
    rest = input.substr(0, input.size() - text.size());
  }
  if (has_line_terminator(rest)) return std::nullopt;
  return rest;
}

}  // namespace

bool ComponentMatcher::matches(std::string_view input) const {
  switch (shape_) {
    case Shape::Anything: return !has_line_terminator(input);
    case Shape::Exact: return input == exact_;
    case Shape::Prefix: return wildcard_part(input, exact_, true).has_value();
    case Shape::Suffix: return wildcard_part(input, exact_, false).has_value();
    case Shape::Program: break;
  }
  std::vector<long> slots(static_cast<size_t>(2 * groups_), -1);
  return run(input, slots);
}

std::optional<std::vector<std::optional<std::string>>> ComponentMatcher::match(std::string_view input) const {
  std::vector<std::optional<std::string>> groups;
  switch (shape_) {
    case Shape::Anything:
      if (has_line_terminator(input)) return std::nullopt;
      groups.emplace_back(std::string(input));
      return groups;
    case Shape::Exact:
      if (input != exact_) return std::nullopt;
      return groups;
    case Shape::Prefix:
    case Shape::Suffix: {
      auto rest = wildcard_part(input, exact_, shape_ == Shape::Prefix);
      if (!rest) return std::nullopt;
      groups.emplace_back(std::string(*rest));
      return groups;
    }
    case Shape::Program:
      break;
  }
  std::vector<long> slots(static_cast<size_t>(2 * groups_), -1);
  if (!run(input, slots)) return std::nullopt;
  for (int g = 0; g < groups_; ++g) {
    const long b = slots[static_cast<size_t>(2 * g)], e = slots[static_cast<size_t>(2 * g + 1)];
    if (b < 0 || e < b) groups.emplace_back(std::nullopt);
    else groups.emplace_back(std::string(input.substr(static_cast<size_t>(b), static_cast<size_t>(e - b))));
  }
  return groups;
}

}  // namespace lx::url
