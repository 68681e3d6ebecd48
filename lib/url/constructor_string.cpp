// Splitting a constructor string such as "https://*.example.com/app/*" into its components.
#include <string>

#include "sys/text.h"
#include "url/pattern.h"
#include "url/pattern_canonicalize.h"
#include "url/pattern_matcher.h"
#include "url/pattern_parts.h"
#include "url/pattern_tokenizer.h"

namespace lx::url {
namespace {

// The component being read. Authority is provisional: the text after the slashes may open with a
// username or directly with the hostname, and an "@" found before the next "/", "?" or "#" decides
// which.
enum class State { Init, Protocol, Authority, Username, Password, Hostname, Port, Pathname, Search, Hash, Done };

// Init, Authority and Done have no field and give nullptr. change_state dereferences the result
// unchecked, so its own guard must exclude the same three states.
std::optional<std::string>* field(PatternInit& init, State s) {
  switch (s) {
    case State::Protocol: return &init.protocol;
    case State::Username: return &init.username;
    case State::Password: return &init.password;
    case State::Hostname: return &init.hostname;
    case State::Port: return &init.port;
    case State::Pathname: return &init.pathname;
    case State::Search: return &init.search;
    case State::Hash: return &init.hash;
    default: return nullptr;
  }
}

class ConstructorStringParser {
 public:
  ConstructorStringParser(std::string_view input, std::vector<Token> tokens) : in_(input), tokens_(std::move(tokens)) {}

  Result<PatternInit> run();

 private:
  // An index past the end gives the last token, so the two-token lookahead needs no bounds check
  // of its own. The list must not be empty.
  const Token& safe_token(size_t i) const { return i < tokens_.size() ? tokens_[i] : tokens_.back(); }
  // Compares the type as well as the text, so a character that the tokenizer took as pattern
  // syntax does not pass for a URL delimiter.
  bool is_non_special_pattern_char(size_t i, std::string_view value) const {
    const Token& t = safe_token(i);
    if (t.value != value) return false;
    return t.type == TokenType::Char || t.type == TokenType::EscapedChar || t.type == TokenType::InvalidChar;
  }
  bool is_protocol_suffix() const { return is_non_special_pattern_char(index_, ":"); }
  bool next_is_authority_slashes() const {
    return is_non_special_pattern_char(index_ + 1, "/") && is_non_special_pattern_char(index_ + 2, "/");
  }
  bool is_identity_terminator() const { return is_non_special_pattern_char(index_, "@"); }
  bool is_password_prefix() const { return is_non_special_pattern_char(index_, ":"); }
  bool is_port_prefix() const { return is_non_special_pattern_char(index_, ":"); }
  bool is_pathname_start() const { return is_non_special_pattern_char(index_, "/"); }
  bool is_search_prefix() const {
    if (is_non_special_pattern_char(index_, "?")) return true;
    if (tokens_[index_].value != "?") return false;
    if (index_ == 0) return true;
    const TokenType previous = safe_token(index_ - 1).type;
    return !(previous == TokenType::Name || previous == TokenType::Regexp || previous == TokenType::Close ||
             previous == TokenType::Asterisk);
  }
  bool is_hash_prefix() const { return is_non_special_pattern_char(index_, "#"); }
  bool is_group_open() const { return tokens_[index_].type == TokenType::Open; }
  bool is_group_close() const { return tokens_[index_].type == TokenType::Close; }
  bool is_ipv6_open() const { return is_non_special_pattern_char(index_, "["); }
  bool is_ipv6_close() const { return is_non_special_pattern_char(index_, "]"); }

  // Cuts from the input by token offsets, up to but not including the current token, so groups and
  // escapes are kept as written.
  std::string make_component_string() const {
    const size_t start = safe_token(component_start_).index;
    const size_t end = tokens_[index_].index;
    return end >= start ? std::string(in_.substr(start, end - start)) : std::string();
  }
  // The zero increment cancels the step at the end of the loop, so the component's first token is
  // the next one examined.
  void rewind() {
    index_ = component_start_;
    increment_ = 0;
  }
  void rewind_and_set_state(State s) {
    rewind();
    state_ = s;
  }
  void change_state(State next, size_t skip);
  Status compute_protocol_matches_special_scheme();

  std::string_view in_;
  std::vector<Token> tokens_;
  PatternInit result_;
  size_t component_start_ = 0, index_ = 0, increment_ = 1;
  int group_depth_ = 0, ipv6_depth_ = 0;
  bool protocol_is_special_ = false;
  State state_ = State::Init;
};

// Stores the finished component, fills in those passed over and starts the next one `skip` tokens
// further on. The store must come before index_ and component_start_ move, because
// make_component_string reads both.
void ConstructorStringParser::change_state(State next, size_t skip) {
  if (state_ != State::Init && state_ != State::Authority && state_ != State::Done)
    *field(result_, state_) = make_component_string();
  if (state_ != State::Init && next != State::Done) {
    const bool early = state_ == State::Protocol || state_ == State::Authority || state_ == State::Username ||
                       state_ == State::Password;
    const bool through_port = early || state_ == State::Hostname || state_ == State::Port;
    if (early && (next == State::Port || next == State::Pathname || next == State::Search || next == State::Hash) &&
        !result_.hostname)
      result_.hostname = std::string();
    if (through_port && (next == State::Search || next == State::Hash) && !result_.pathname)
      result_.pathname = protocol_is_special_ ? std::string("/") : std::string();
    if ((through_port || state_ == State::Pathname) && next == State::Hash && !result_.search)
      result_.search = std::string();
  }
  state_ = next;
  index_ += skip;
  component_start_ = index_;
  increment_ = 0;
}

// The protocol may itself be a pattern, so it is matched against the schemes instead of compared:
// "http{s}?" matches "http" and counts as special. Call it while index_ is on the colon and before
// change_state moves the component start.
Status ConstructorStringParser::compute_protocol_matches_special_scheme() {
  const std::string protocol = make_component_string();
  auto parts = parse_pattern_string(protocol, default_options(), canonicalize_protocol);
  if (!parts) return parts.take_error();
  auto matcher = ComponentMatcher::build(*parts, default_options());
  if (!matcher) return matcher.take_error();
  for (const char* scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
    if (matcher->matches(scheme)) {
      protocol_is_special_ = true;
      break;
    }
  }
  return ok_status();
}

Result<PatternInit> ConstructorStringParser::run() {
  while (index_ < tokens_.size()) {
    increment_ = 1;
    if (tokens_[index_].type == TokenType::End) {
      // No protocol was found, so the string is relative and its first token decides. "?q=1"
      // enters Search past the "?", while "foo" is a pathname from its first token.
      if (state_ == State::Init) {
        rewind();
        if (is_hash_prefix()) change_state(State::Hash, 1);
        else if (is_search_prefix()) change_state(State::Search, 1);
        else change_state(State::Pathname, 0);
        index_ += increment_;
        continue;
      }
      if (state_ == State::Authority) {
        rewind_and_set_state(State::Hostname);
        index_ += increment_;
        continue;
      }
      change_state(State::Done, 0);
      break;
    }
    // Delimiters inside a group do not split the string. Opens are counted before the depth test,
    // so nested groups need as many closes.
    if (is_group_open()) {
      ++group_depth_;
      index_ += increment_;
      continue;
    }
    if (group_depth_ > 0) {
      if (is_group_close()) {
        --group_depth_;
      } else {
        index_ += increment_;
        continue;
      }
    }
    switch (state_) {
      case State::Init:
        if (is_protocol_suffix()) rewind_and_set_state(State::Protocol);
        break;
      case State::Protocol:
        if (is_protocol_suffix()) {
          if (auto st = compute_protocol_matches_special_scheme(); !st) return st.take_error();
          // With slashes, three tokens are skipped: the colon and both slashes. A special protocol
          // without them still gets an authority, past the colon only. "data:/x" goes straight to
          // Pathname at the "/".
          State next = State::Pathname;
          size_t skip = 1;
          if (next_is_authority_slashes()) {
            next = State::Authority;
            skip = 3;
          } else if (protocol_is_special_) {
            next = State::Authority;
          }
          change_state(next, skip);
        }
        break;
      case State::Authority:
        if (is_identity_terminator()) rewind_and_set_state(State::Username);
        else if (is_pathname_start() || is_search_prefix() || is_hash_prefix()) rewind_and_set_state(State::Hostname);
        break;
      case State::Username:
        if (is_password_prefix()) change_state(State::Password, 1);
        else if (is_identity_terminator()) change_state(State::Hostname, 1);
        break;
      case State::Password:
        if (is_identity_terminator()) change_state(State::Hostname, 1);
        break;
      case State::Hostname:
        // Colons inside brackets belong to an IPv6 address: in "[::1]:80" only the last one, met
        // at depth 0, starts the port.
        if (is_ipv6_open()) ++ipv6_depth_;
        else if (is_ipv6_close()) --ipv6_depth_;
        else if (is_port_prefix() && ipv6_depth_ == 0) change_state(State::Port, 1);
        else if (is_pathname_start()) change_state(State::Pathname, 0);
        else if (is_search_prefix()) change_state(State::Search, 1);
        else if (is_hash_prefix()) change_state(State::Hash, 1);
        break;
      case State::Port:
        if (is_pathname_start()) change_state(State::Pathname, 0);
        else if (is_search_prefix()) change_state(State::Search, 1);
        else if (is_hash_prefix()) change_state(State::Hash, 1);
        break;
      case State::Pathname:
        if (is_search_prefix()) change_state(State::Search, 1);
        else if (is_hash_prefix()) change_state(State::Hash, 1);
        break;
      case State::Search:
        if (is_hash_prefix()) change_state(State::Hash, 1);
        break;
      case State::Hash:
      case State::Done:
        break;
    }
    index_ += increment_;
  }
  // A hostname without a port gets an explicit empty port, which later code can tell from an
  // absent one.
  if (result_.hostname && !result_.port) result_.port = std::string();
  return std::move(result_);
}

}  // namespace

Result<PatternInit> UrlPattern::parse_constructor_string(std::string_view input, std::optional<std::string_view> base) {
  // Declared outside the block because input is pointed at it, and the parser cuts its components
  // from that view until run() returns.
  std::string valid;
  if (!sys::is_valid_utf8(input)) {
    valid = sys::to_utf8_lossy(input);
    input = valid;
  }
  auto tokens = tokenize(input, TokenizePolicy::Lenient);
  if (!tokens) return tokens.take_error();
  auto init = ConstructorStringParser(input, std::move(*tokens)).run();
  if (!init) return init;
  if (base) init->base_url = std::string(*base);
  return init;
}

}  // namespace lx::url
