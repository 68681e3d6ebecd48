// Pattern strings as part lists: parsing (with per-component canonicalisation of fixed text)
// and the normalised pattern string made back from the parts.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sys/result.h"

namespace lx::url {

enum class PartType { FixedText, Regexp, SegmentWildcard, FullWildcard };
enum class PartModifier { None, Optional, ZeroOrMore, OneOrMore };

struct Part {
  PartType type = PartType::FixedText;
  std::string value;  // fixed text, or the regexp of a regexp part
  PartModifier modifier = PartModifier::None;
  std::string name, prefix, suffix;
};

struct PatternOptions {
  std::string delimiter;  // one ASCII code point or empty
  std::string prefix;     // one ASCII code point or empty
  bool ignore_case = false;
};

PatternOptions default_options();
PatternOptions hostname_options();
PatternOptions pathname_options();

// Validates and encodes one piece of fixed text for its component.
using EncodingCallback = std::function<Result<std::string>(std::string_view)>;

Result<std::vector<Part>> parse_pattern_string(std::string_view input, const PatternOptions& options,
                                               const EncodingCallback& encode);

std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options);

// Backslash-escapes the characters that mean something in a pattern string.
std::string escape_pattern_string(std::string_view input);

// The regexp a segment wildcard stands for with these options, e.g. "[^\/]+?".
std::string segment_wildcard_regexp(const PatternOptions& options);

}  // namespace lx::url
