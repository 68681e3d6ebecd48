// Matching one component string against a compiled part list, with the same choices (and so
// the same group values) as the regular expression the part list stands for.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sys/result.h"
#include "url/pattern_parts.h"
#include "url/pattern_regexp.h"

namespace lx::url {

class ComponentMatcher {
 public:
  ComponentMatcher() = default;
  // Fails for a regexp group outside the supported subset. general_only skips the shortcuts for
  // common shapes ("*", plain text, "text*", "*text"); the fuzz target compares the two.
  static Result<ComponentMatcher> build(const std::vector<Part>& parts, const PatternOptions& options,
                                        bool general_only = false);

  // The group values in part order (none: the group took no part), or none when it does not match.
  std::optional<std::vector<std::optional<std::string>>> match(std::string_view input) const;
  bool matches(std::string_view input) const;
  // "*": anything without a line terminator.
  bool is_anything() const { return shape_ == Shape::Anything; }

 private:
  enum class Op : unsigned char { Literal, NotDelimiter, AnyButNewline, Class, Split, Jump, Save, Match };
  struct Inst {
    Op op = Op::Match;
    int x = 0, y = 0;   // Split: preferred and other target; Jump: target; Save: slot; Class: index
    std::string text;   // Literal
  };
  enum class Shape { Program, Anything, Exact, Prefix, Suffix };

  Status emit_part(const Part& part);
  void emit_literal(const std::string& text);
  void emit_regexp_value(const Part& part);
  void emit_node(const RegexNode& node);
  void emit_optional(const RegexNode& node, bool greedy, int count);
  int pc() const { return static_cast<int>(program_.size()); }
  void emit(Op op, int x = 0, int y = 0) {
    Inst inst;
    inst.op = op;
    inst.x = x;
    inst.y = y;
    program_.push_back(std::move(inst));
  }
  bool run(std::string_view input, std::vector<long>& slots) const;

  std::vector<Inst> program_;
  std::vector<CharClass> classes_;
  std::vector<RegexNode> regexps_;  // per regexp part, in part order
  int regexp_cursor_ = 0;           // the next one to emit
  int groups_ = 0;
  std::string delimiter_;
  bool ignore_case_ = false;
  Shape shape_ = Shape::Program;
  std::string exact_;  // Exact: the text; Prefix / Suffix: the fixed text before / after "*"
};

}  // namespace lx::url
