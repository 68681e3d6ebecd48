/*
 * Turns a pattern string into a list of parts and writes a list of parts back as a normalised
 * pattern string. The parser walks the tokens once with a single index, gathers plain text in a
 * pending buffer, and flushes that buffer through the encoding callback before a group is
 * appended, so parts keep pattern order. The generator is the counterpart: it picks short forms
 * such as ":id" or "*" where they would parse back to the same parts, and adds braces, escapes or
 * a written-out regexp where they would not.
 */
#include "url/pattern_parts.h"

#include <optional>

#include "sys/text.h"
#include "url/pattern_tokenizer.h"

namespace lx::url {
namespace {

constexpr std::string_view kFullWildcardRegexp = ".*";

// Lets the delimiter stand as itself inside the regexp built by segment_wildcard_regexp: "."
// becomes "\." and an empty delimiter stays empty.
std::string escape_regexp_string(std::string_view input) {
  std::string out;
  for (char c : input) {
    if (std::string_view(".+*?^${}()[]|/\\").find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// Good for one run only, since run moves the parts out and leaves the index at the end. The
// options and the callback are held by reference and must outlive the parser.
class PatternParser {
 public:
  PatternParser(const PatternOptions& options, const EncodingCallback& encode)
      : options_(options), encode_(encode), segment_regexp_(segment_wildcard_regexp(options)) {}

  Result<std::vector<Part>> run(std::string_view input);

 private:
  // Moves on only when the type fits, so a failed try costs nothing and another type can be tried.
  // The pointer stays valid because tokens_ is not changed once run has filled it.
  const Token* try_consume(TokenType type) {
    if (index_ >= tokens_.size() || tokens_[index_].type != type) return nullptr;
    return &tokens_[index_++];
  }
  // "*" has its own token type because it can also be a wildcard; here, after a group, it counts
  // as a modifier.
  const Token* try_consume_modifier() {
    if (auto t = try_consume(TokenType::OtherModifier)) return t;
    return try_consume(TokenType::Asterisk);
  }
  // After a name an asterisk is left alone for try_consume_modifier, so ":id*" is a repeated name
  // and not a name followed by a wildcard.
  const Token* try_consume_regexp_or_wildcard(const Token* name) {
    const Token* t = try_consume(TokenType::Regexp);
    if (!name && !t) t = try_consume(TokenType::Asterisk);
    return t;
  }
  std::string consume_text() {
    std::string out;
    while (true) {
      const Token* t = try_consume(TokenType::Char);
      if (!t) t = try_consume(TokenType::EscapedChar);
      if (!t) break;
      out += t->value;
    }
    return out;
  }
  Status maybe_add_pending_fixed();
  Status add_part(const std::string& prefix, const Token* name, const Token* regexp_or_wildcard,
                  const std::string& suffix, const Token* modifier);

  const PatternOptions& options_;
  const EncodingCallback& encode_;
  std::string segment_regexp_;
  std::vector<Token> tokens_;
  std::vector<Part> parts_;
  // Fixed text not yet encoded. Neighbouring characters gather here so that the callback sees them
  // as one piece.
  std::string pending_;
  size_t index_ = 0;
  int next_numeric_name_ = 0;
};

Status PatternParser::maybe_add_pending_fixed() {
  if (pending_.empty()) return ok_status();
  auto encoded = encode_(pending_);
  if (!encoded) return encoded.take_error();
  pending_.clear();
  Part part;
  part.type = PartType::FixedText;
  part.value = std::move(*encoded);
  parts_.push_back(std::move(part));
  return ok_status();
}

// Takes one group, or the text of a "{...}" without a group in it, and appends the part it stands
// for. Without a name, regexp or wildcard, the whole text arrives as the prefix.
Status PatternParser::add_part(const std::string& prefix, const Token* name, const Token* regexp_or_wildcard,
                               const std::string& suffix, const Token* modifier_token) {
  PartModifier modifier = PartModifier::None;
  if (modifier_token) {
    if (modifier_token->value == "?") modifier = PartModifier::Optional;
    else if (modifier_token->value == "*") modifier = PartModifier::ZeroOrMore;
    else if (modifier_token->value == "+") modifier = PartModifier::OneOrMore;
  }
  // Braces without a modifier change nothing, so their text joins the text around them: "a{b}c"
  // ends up as the single fixed part "abc".
  if (!name && !regexp_or_wildcard && modifier == PartModifier::None) {
    pending_ += prefix;
    return ok_status();
  }
  // Text seen earlier has to enter the list before this part, or the order would be lost.
  if (auto st = maybe_add_pending_fixed(); !st) return st;
  if (!name && !regexp_or_wildcard) {
    // Empty braces with a modifier, as in "{}?", add no part.
    if (prefix.empty()) return ok_status();
    auto encoded = encode_(prefix);
    if (!encoded) return encoded.take_error();
    Part part;
    part.type = PartType::FixedText;
    part.value = std::move(*encoded);
    part.modifier = modifier;
    parts_.push_back(std::move(part));
    return ok_status();
  }
  std::string regexp_value;
  if (!regexp_or_wildcard) regexp_value = segment_regexp_;
  else if (regexp_or_wildcard->type == TokenType::Asterisk) regexp_value = kFullWildcardRegexp;
  else regexp_value = regexp_or_wildcard->value;
  Part part;
  part.type = PartType::Regexp;
  // The decision is made on the regexp text, so "(.*)" written by hand gives the same part type as
  // "*", and a bare name, which received the segment regexp above, becomes a segment wildcard. The
  // value is cleared because the type already says it.
  if (regexp_value == segment_regexp_) {
    part.type = PartType::SegmentWildcard;
    regexp_value.clear();
  } else if (regexp_value == kFullWildcardRegexp) {
    part.type = PartType::FullWildcard;
    regexp_value.clear();
  }
  if (name) {
    part.name = name->value;
  } else {
    part.name = std::to_string(next_numeric_name_++);
  }
  for (const auto& p : parts_)
    if (p.name == part.name) return Error{"duplicate group name \"" + part.name + "\""};
  auto encoded_prefix = encode_(prefix);
  if (!encoded_prefix) return encoded_prefix.take_error();
  auto encoded_suffix = encode_(suffix);
  if (!encoded_suffix) return encoded_suffix.take_error();
  part.value = std::move(regexp_value);
  part.modifier = modifier;
  part.prefix = std::move(*encoded_prefix);
  part.suffix = std::move(*encoded_suffix);
  parts_.push_back(std::move(part));
  return ok_status();
}

// A pass of the loop handles a group with an optional character before it, one fixed character, a
// "{...}" group, or the end. The character is taken first because it may turn out to be the prefix
// of a group.
Result<std::vector<Part>> PatternParser::run(std::string_view input) {
  auto tokens = tokenize(input, TokenizePolicy::Strict);
  if (!tokens) return tokens.take_error();
  tokens_ = std::move(*tokens);
  while (index_ < tokens_.size()) {
    const Token* char_token = try_consume(TokenType::Char);
    const Token* name_token = try_consume(TokenType::Name);
    const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
    if (name_token || regexp_or_wildcard) {
      std::string prefix = char_token ? char_token->value : std::string();
      // Only the prefix from the options binds to a group by itself. With pathname options "/:id"
      // keeps "/" as the prefix of the group, while "a:id" gives the fixed text "a" and a group
      // without prefix.
      if (!prefix.empty() && prefix != options_.prefix) {
        pending_ += prefix;
        prefix.clear();
      }
      if (auto st = maybe_add_pending_fixed(); !st) return st.take_error();
      const Token* modifier = try_consume_modifier();
      if (auto st = add_part(prefix, name_token, regexp_or_wildcard, "", modifier); !st) return st.take_error();
      continue;
    }
    const Token* fixed = char_token;
    if (!fixed) fixed = try_consume(TokenType::EscapedChar);
    if (fixed) {
      pending_ += fixed->value;
      continue;
    }
    // In braces the text on either side of the group becomes its prefix and suffix, whatever the
    // options say, and a modifier after "}" covers them together. There is room for one group, so
    // "{:a:b}" fails at the check for "}".
    if (try_consume(TokenType::Open)) {
      const std::string prefix = consume_text();
      name_token = try_consume(TokenType::Name);
      regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
      const std::string suffix = consume_text();
      if (!try_consume(TokenType::Close)) return Error{"invalid pattern: unclosed group"};
      const Token* modifier = try_consume_modifier();
      if (auto st = add_part(prefix, name_token, regexp_or_wildcard, suffix, modifier); !st) return st.take_error();
      continue;
    }
    // Reached at the end token, or at a token that cannot start anything here, such as a stray
    // "+", which is an error.
    if (auto st = maybe_add_pending_fixed(); !st) return st.take_error();
    if (!try_consume(TokenType::End)) return Error{"invalid pattern"};
  }
  return std::move(parts_);
}

std::string modifier_string(PartModifier m) {
  switch (m) {
    case PartModifier::ZeroOrMore: return "*";
    case PartModifier::Optional: return "?";
    case PartModifier::OneOrMore: return "+";
    case PartModifier::None: break;
  }
  return "";
}

char32_t first_code_point(std::string_view s) {
  size_t i = 0;
  return s.empty() ? 0 : sys::next_scalar(s, i);
}

bool is_ascii_digit_char(char c) { return c >= '0' && c <= '9'; }

}  // namespace

PatternOptions default_options() { return PatternOptions{"", "", false}; }
PatternOptions hostname_options() { return PatternOptions{".", "", false}; }
// With "/" as the prefix too, the slash in "/:id?" is optional along with the group. Hostnames
// have no prefix, so there the "." before a group stays fixed text.
PatternOptions pathname_options() { return PatternOptions{"/", "/", false}; }

std::string segment_wildcard_regexp(const PatternOptions& options) {
  return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

std::string escape_pattern_string(std::string_view input) {
  std::string out;
  for (char c : input) {
    if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

Result<std::vector<Part>> parse_pattern_string(std::string_view input, const PatternOptions& options,
                                               const EncodingCallback& encode) {
  return PatternParser(options, encode).run(input);
}

// Writes the parts one by one, looking at both neighbours to see whether the plain form would be
// read differently when parsed again.
std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options) {
  std::string result;
  for (size_t index = 0; index < parts.size(); ++index) {
    const Part& part = parts[index];
    const Part* previous = index > 0 ? &parts[index - 1] : nullptr;
    const Part* next = index + 1 < parts.size() ? &parts[index + 1] : nullptr;
    if (part.type == PartType::FixedText) {
      if (part.modifier == PartModifier::None) {
        result += escape_pattern_string(part.value);
        continue;
      }
      result += "{" + escape_pattern_string(part.value) + "}" + modifier_string(part.modifier);
      continue;
    }
    // Automatic names start with a digit and are not written out; parsing numbers the groups
    // again.
    const bool custom_name = !part.name.empty() && !is_ascii_digit_char(part.name[0]);
    // A suffix, or a prefix other than the one in the options, can only be expressed within
    // braces.
    bool needs_grouping = !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
    if (!needs_grouping && custom_name && part.type == PartType::SegmentWildcard &&
        part.modifier == PartModifier::None && next && next->prefix.empty() && next->suffix.empty()) {
      // Fixed text that could continue the name must be kept apart: name "a" before the text "b"
      // is written "{:a}b", since ":ab" would be one name.
      if (next->type == PartType::FixedText) {
        needs_grouping = !next->value.empty() && is_valid_name_code_point(first_code_point(next->value), false);
      } else {
        // An unnamed group right after a name would be read as that name's own regexp or modifier,
        // hence "{:a}(b)".
        needs_grouping = !next->name.empty() && is_ascii_digit_char(next->name[0]);
      }
    }
    // A fixed text ending in the prefix character would lose it to this group. For pathnames, the
    // text "/" and a group "a" without prefix become "/{:a}".
    if (!needs_grouping && part.prefix.empty() && previous && previous->type == PartType::FixedText &&
        !previous->value.empty() && !options.prefix.empty() && previous->value.back() == options.prefix[0])
      needs_grouping = true;
    if (needs_grouping) result.push_back('{');
    result += escape_pattern_string(part.prefix);
    if (custom_name) result += ":" + part.name;
    if (part.type == PartType::Regexp) {
      result += "(" + part.value + ")";
    } else if (part.type == PartType::SegmentWildcard && !custom_name) {
      // There is no short form for an unnamed segment wildcard, so its regexp is spelled out;
      // add_part recognises it again by comparing the text.
      result += "(" + segment_wildcard_regexp(options) + ")";
    } else if (part.type == PartType::FullWildcard) {
      // A bare "*" directly after a group without a modifier would be taken as that group's
      // modifier. Two wildcards in a row are therefore written "*(.*)" and not "**".
      if (!custom_name && (!previous || previous->type == PartType::FixedText ||
                           previous->modifier != PartModifier::None || needs_grouping || !part.prefix.empty())) {
        result.push_back('*');
      } else {
        result += "(.*)";
      }
    }
    // The backslash ends the name: name "a" with suffix "b" becomes "{:a\b}".
    if (part.type == PartType::SegmentWildcard && custom_name && !part.suffix.empty() &&
        is_valid_name_code_point(first_code_point(part.suffix), false))
      result.push_back('\\');
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result.push_back('}');
    result += modifier_string(part.modifier);
  }
  return result;
}

}  // namespace lx::url
