#include "url/basic_parser.h"

#include <string>

#include "sys/text.h"
#include "url/host_parser.h"
#include "url/percent_encode.h"

namespace lx::url {
namespace {

constexpr int kEof = -1;

bool is_c0_or_space(unsigned char c) { return c <= 0x20; }
bool is_tab_or_newline(unsigned char c) { return c == '\t' || c == '\n' || c == '\r'; }

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) { return is_windows_drive_letter(s) && s[1] == ':'; }
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool is_single_dot(std::string_view s) {
  return s == "." || (s.size() == 3 && s[0] == '%' && s[1] == '2' && (s[2] | 0x20) == 'e');
}
bool is_double_dot(std::string_view s) {
  auto dot_at = [&](size_t& i) {
    if (i < s.size() && s[i] == '.') {
      ++i;
      return true;
    }
    if (i + 2 < s.size() && s[i] == '%' && s[i + 1] == '2' && (s[i + 2] | 0x20) == 'e') {
      i += 3;
      return true;
    }
    return false;
  };
  size_t i = 0;
  return dot_at(i) && dot_at(i) && i == s.size();
}

void shorten_path(Url& url) {
  auto& path = url.path;
  if (url.scheme == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) return;
  if (!path.empty()) path.pop_back();
}

bool includes_credentials(const Url& url) { return !url.username.empty() || !url.password.empty(); }

class Parser {
 public:
  Parser(std::string_view input, const Url* base, Url& url, ParserState override_state)
      : in_(input), base_(base), url_(url), override_(override_state) {
    state_ = override_ == ParserState::None ? ParserState::SchemeStart : override_;
  }

  Status run();

 private:
  int at(long i) const { return i >= 0 && static_cast<size_t>(i) < in_.size() ? static_cast<unsigned char>(in_[static_cast<size_t>(i)]) : kEof; }
  std::string_view remaining() const {
    const auto next = static_cast<size_t>(p_ + 1);
    return next <= in_.size() ? in_.substr(next) : std::string_view();
  }
  bool special() const { return is_special_scheme(url_.scheme); }
  bool overridden() const { return override_ != ParserState::None; }

  std::string_view in_;
  const Url* base_;
  Url& url_;
  ParserState override_;
  ParserState state_;
  std::string buffer_;
  bool at_sign_seen_ = false, inside_brackets_ = false, password_token_seen_ = false;
  long p_ = 0;
};

Status Parser::run() {
  const long n = static_cast<long>(in_.size());
  for (p_ = 0;; ++p_) {
    const int c = at(p_);
    switch (state_) {
      case ParserState::None:
        return ok_status();

      case ParserState::SchemeStart:
        if (c != kEof && is_ascii_alpha(static_cast<unsigned char>(c))) {
          buffer_.push_back(static_cast<char>(ascii_lower(static_cast<unsigned char>(c))));
          state_ = ParserState::Scheme;
        } else if (!overridden()) {
          state_ = ParserState::NoScheme;
          --p_;
        } else {
          return Error{"invalid scheme"};
        }
        break;

      case ParserState::Scheme:
        if (c != kEof && (is_ascii_alpha(static_cast<unsigned char>(c)) || is_ascii_digit(static_cast<unsigned char>(c)) ||
                          c == '+' || c == '-' || c == '.')) {
          buffer_.push_back(static_cast<char>(ascii_lower(static_cast<unsigned char>(c))));
        } else if (c == ':') {
          if (overridden()) {
            if (is_special_scheme(url_.scheme) != is_special_scheme(buffer_)) return ok_status();
            if ((includes_credentials(url_) || url_.port) && buffer_ == "file") return ok_status();
            if (url_.scheme == "file" && url_.host && url_.host->empty()) return ok_status();
          }
          url_.scheme = std::move(buffer_);
          buffer_.clear();
          if (overridden()) {
            if (url_.port && *url_.port == default_port(url_.scheme)) url_.port.reset();
            return ok_status();
          }
          if (url_.scheme == "file") {
            state_ = ParserState::File;
          } else if (special() && base_ && base_->scheme == url_.scheme) {
            state_ = ParserState::SpecialRelativeOrAuthority;
          } else if (special()) {
            state_ = ParserState::SpecialAuthoritySlashes;
          } else if (at(p_ + 1) == '/') {
            state_ = ParserState::PathOrAuthority;
            ++p_;
          } else {
            url_.opaque_path = true;
            url_.path.assign(1, std::string());
            state_ = ParserState::OpaquePath;
          }
        } else if (!overridden()) {
          buffer_.clear();
          state_ = ParserState::NoScheme;
          p_ = -1;
        } else {
          return Error{"invalid scheme"};
        }
        break;

      case ParserState::NoScheme:
        if (!base_ || (base_->opaque_path && c != '#')) return Error{"relative URL without a base"};
        if (base_->opaque_path && c == '#') {
          url_.scheme = base_->scheme;
          url_.path = base_->path;
          url_.opaque_path = true;
          url_.query = base_->query;
          url_.fragment = std::string();
          state_ = ParserState::Fragment;
        } else if (base_->scheme != "file") {
          state_ = ParserState::Relative;
          --p_;
        } else {
          state_ = ParserState::File;
          --p_;
        }
        break;

      case ParserState::SpecialRelativeOrAuthority:
        if (c == '/' && at(p_ + 1) == '/') {
          state_ = ParserState::SpecialAuthorityIgnoreSlashes;
          ++p_;
        } else {
          state_ = ParserState::Relative;
          --p_;
        }
        break;

      case ParserState::PathOrAuthority:
        if (c == '/') {
          state_ = ParserState::Authority;
        } else {
          state_ = ParserState::Path;
          --p_;
        }
        break;

      case ParserState::Relative:
        url_.scheme = base_->scheme;
        if (c == '/') {
          state_ = ParserState::RelativeSlash;
        } else if (special() && c == '\\') {
          state_ = ParserState::RelativeSlash;
        } else {
          url_.username = base_->username;
          url_.password = base_->password;
          url_.host = base_->host;
          url_.port = base_->port;
          url_.path = base_->path;
          url_.query = base_->query;
          if (c == '?') {
            url_.query = std::string();
            state_ = ParserState::Query;
          } else if (c == '#') {
            url_.fragment = std::string();
            state_ = ParserState::Fragment;
          } else if (c != kEof) {
            url_.query.reset();
            shorten_path(url_);
            state_ = ParserState::Path;
            --p_;
          }
        }
        break;

      case ParserState::RelativeSlash:
        if (special() && (c == '/' || c == '\\')) {
          state_ = ParserState::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state_ = ParserState::Authority;
        } else {
          url_.username = base_->username;
          url_.password = base_->password;
          url_.host = base_->host;
          url_.port = base_->port;
          state_ = ParserState::Path;
          --p_;
        }
        break;

      case ParserState::SpecialAuthoritySlashes:
        if (c == '/' && at(p_ + 1) == '/') {
          state_ = ParserState::SpecialAuthorityIgnoreSlashes;
          ++p_;
        } else {
          state_ = ParserState::SpecialAuthorityIgnoreSlashes;
          --p_;
        }
        break;

      case ParserState::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state_ = ParserState::Authority;
          --p_;
        }
        break;

      case ParserState::Authority:
        if (c == '@') {
          if (at_sign_seen_) buffer_.insert(0, "%40");
          at_sign_seen_ = true;
          for (size_t i = 0; i < buffer_.size(); ++i) {
            if (buffer_[i] == ':' && !password_token_seen_) {
              password_token_seen_ = true;
              continue;
            }
            percent_encode_append(password_token_seen_ ? url_.password : url_.username,
                                  std::string_view(buffer_).substr(i, 1), EncodeSet::Userinfo);
          }
          buffer_.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (at_sign_seen_ && buffer_.empty()) return Error{"credentials without a host"};
          p_ -= static_cast<long>(buffer_.size()) + 1;
          buffer_.clear();
          state_ = ParserState::Host;
        } else {
          buffer_.push_back(static_cast<char>(c));
        }
        break;

      case ParserState::Host:
      case ParserState::Hostname:
        if (overridden() && url_.scheme == "file") {
          --p_;
          state_ = ParserState::FileHost;
        } else if (c == ':' && !inside_brackets_) {
          if (buffer_.empty()) return Error{"empty host"};
          if (override_ == ParserState::Hostname) return Error{"unexpected port"};
          auto host = parse_host_serialized(buffer_, !special());
          if (!host) return host.take_error();
          url_.host = std::move(*host);
          buffer_.clear();
          state_ = ParserState::Port;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          --p_;
          if (special() && buffer_.empty()) return Error{"empty host"};
          if (overridden() && buffer_.empty() && (includes_credentials(url_) || url_.port)) return Error{"empty host"};
          auto host = parse_host_serialized(buffer_, !special());
          if (!host) return host.take_error();
          url_.host = std::move(*host);
          buffer_.clear();
          state_ = ParserState::PathStart;
          if (overridden()) return ok_status();
        } else {
          if (c == '[') inside_brackets_ = true;
          if (c == ']') inside_brackets_ = false;
          buffer_.push_back(static_cast<char>(c));
        }
        break;

      case ParserState::Port:
        if (c != kEof && is_ascii_digit(static_cast<unsigned char>(c))) {
          buffer_.push_back(static_cast<char>(c));
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\') || overridden()) {
          if (!buffer_.empty()) {
            unsigned long port = 0;
            for (char d : buffer_) {
              port = port * 10 + static_cast<unsigned long>(d - '0');
              if (port > 65535) return Error{"port out of range"};
            }
            if (static_cast<int>(port) == default_port(url_.scheme)) url_.port.reset();
            else url_.port = static_cast<uint16_t>(port);
            buffer_.clear();
            if (overridden()) return ok_status();
          }
          if (overridden()) return Error{"invalid port"};
          state_ = ParserState::PathStart;
          --p_;
        } else {
          return Error{"invalid port"};
        }
        break;

      case ParserState::File:
        url_.scheme = "file";
        url_.host = std::string();
        if (c == '/' || c == '\\') {
          state_ = ParserState::FileSlash;
        } else if (base_ && base_->scheme == "file") {
          url_.host = base_->host;
          url_.path = base_->path;
          url_.query = base_->query;
          if (c == '?') {
            url_.query = std::string();
            state_ = ParserState::Query;
          } else if (c == '#') {
            url_.fragment = std::string();
            state_ = ParserState::Fragment;
          } else if (c != kEof) {
            url_.query.reset();
            if (!starts_with_windows_drive_letter(in_.substr(static_cast<size_t>(p_)))) shorten_path(url_);
            else url_.path.clear();
            state_ = ParserState::Path;
            --p_;
          }
        } else {
          state_ = ParserState::Path;
          --p_;
        }
        break;

      case ParserState::FileSlash:
        if (c == '/' || c == '\\') {
          state_ = ParserState::FileHost;
        } else {
          if (base_ && base_->scheme == "file") {
            url_.host = base_->host;
            if (!starts_with_windows_drive_letter(in_.substr(static_cast<size_t>(p_))) && !base_->path.empty() &&
                is_normalized_windows_drive_letter(base_->path[0]))
              url_.path.push_back(base_->path[0]);
          }
          state_ = ParserState::Path;
          --p_;
        }
        break;

      case ParserState::FileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p_;
          if (!overridden() && is_windows_drive_letter(buffer_)) {
            state_ = ParserState::Path;
          } else if (buffer_.empty()) {
            url_.host = std::string();
            if (overridden()) return ok_status();
            state_ = ParserState::PathStart;
          } else {
            auto host = parse_host_serialized(buffer_, !special());
            if (!host) return host.take_error();
            if (*host == "localhost") host->clear();
            url_.host = std::move(*host);
            if (overridden()) return ok_status();
            buffer_.clear();
            state_ = ParserState::PathStart;
          }
        } else {
          buffer_.push_back(static_cast<char>(c));
        }
        break;

      case ParserState::PathStart:
        if (special()) {
          state_ = ParserState::Path;
          if (c != '/' && c != '\\') --p_;
        } else if (!overridden() && c == '?') {
          url_.query = std::string();
          state_ = ParserState::Query;
        } else if (!overridden() && c == '#') {
          url_.fragment = std::string();
          state_ = ParserState::Fragment;
        } else if (c != kEof) {
          state_ = ParserState::Path;
          if (c != '/') --p_;
        } else if (overridden() && !url_.host) {
          url_.path.emplace_back();
        }
        break;

      case ParserState::Path:
        if (c == kEof || c == '/' || (special() && c == '\\') || (!overridden() && (c == '?' || c == '#'))) {
          const bool slash = c == '/' || (special() && c == '\\');
          if (is_double_dot(buffer_)) {
            shorten_path(url_);
            if (!slash) url_.path.emplace_back();
          } else if (is_single_dot(buffer_) && !slash) {
            url_.path.emplace_back();
          } else if (!is_single_dot(buffer_)) {
            if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
            url_.path.push_back(std::move(buffer_));
          }
          buffer_.clear();
          if (c == '?') {
            url_.query = std::string();
            state_ = ParserState::Query;
          }
          if (c == '#') {
            url_.fragment = std::string();
            state_ = ParserState::Fragment;
          }
        } else {
          // Copy the run of bytes up to the next delimiter in one go.
          long end = p_;
          while (end < n) {
            const auto b = static_cast<unsigned char>(in_[static_cast<size_t>(end)]);
            if (b == '/' || (b == '\\' && special()) || (!overridden() && (b == '?' || b == '#'))) break;
            ++end;
          }
          percent_encode_append(buffer_, in_.substr(static_cast<size_t>(p_), static_cast<size_t>(end - p_)), EncodeSet::Path);
          p_ = end - 1;
        }
        break;

      case ParserState::OpaquePath:
        if (c == '?') {
          url_.query = std::string();
          state_ = ParserState::Query;
        } else if (c == '#') {
          url_.fragment = std::string();
          state_ = ParserState::Fragment;
        } else if (c == ' ') {
          const int next = at(p_ + 1);
          url_.path[0] += (next == '?' || next == '#') ? "%20" : " ";
        } else if (c != kEof) {
          long end = p_;
          while (end < n) {
            const auto b = static_cast<unsigned char>(in_[static_cast<size_t>(end)]);
            if (b == '?' || b == '#' || b == ' ') break;
            ++end;
          }
          percent_encode_append(url_.path[0], in_.substr(static_cast<size_t>(p_), static_cast<size_t>(end - p_)),
                                EncodeSet::C0Control);
          p_ = end - 1;
        }
        break;

      case ParserState::Query:
        if ((!overridden() && c == '#') || c == kEof) {
          percent_encode_append(*url_.query, buffer_, special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
          buffer_.clear();
          if (c == '#') {
            url_.fragment = std::string();
            state_ = ParserState::Fragment;
          }
        } else {
          long end = p_;
          while (end < n && (overridden() || in_[static_cast<size_t>(end)] != '#')) ++end;
          buffer_.append(in_.substr(static_cast<size_t>(p_), static_cast<size_t>(end - p_)));
          p_ = end - 1;
        }
        break;

      case ParserState::Fragment:
        if (c != kEof) {
          percent_encode_append(*url_.fragment, in_.substr(static_cast<size_t>(p_)), EncodeSet::Fragment);
          p_ = n - 1;
        }
        break;
    }
    if (p_ >= n) break;
  }
  return ok_status();
}

}  // namespace

bool is_special_scheme(std::string_view s) {
  switch (s.size()) {
    case 2: return s == "ws";
    case 3: return s == "ftp" || s == "wss";
    case 4: return s == "http" || s == "file";
    case 5: return s == "https";
    default: return false;
  }
}

int default_port(std::string_view s) {
  if (s == "http" || s == "ws") return 80;
  if (s == "https" || s == "wss") return 443;
  if (s == "ftp") return 21;
  return -1;
}

Status basic_parse(std::string_view input, const Url* base, Url& url, ParserState state_override) {
  std::string owned;
  if (state_override == ParserState::None) {
    size_t b = 0, e = input.size();
    while (b < e && is_c0_or_space(static_cast<unsigned char>(input[b]))) ++b;
    while (e > b && is_c0_or_space(static_cast<unsigned char>(input[e - 1]))) --e;
    input = input.substr(b, e - b);
  }
  bool has_tab_or_newline = false;
  for (char c : input)
    if (is_tab_or_newline(static_cast<unsigned char>(c))) {
      has_tab_or_newline = true;
      break;
    }
  if (has_tab_or_newline) {
    owned.reserve(input.size());
    for (char c : input)
      if (!is_tab_or_newline(static_cast<unsigned char>(c))) owned.push_back(c);
    input = owned;
  }
  if (!sys::is_valid_utf8(input)) {
    owned = sys::to_utf8_lossy(input);
    input = owned;
  }
  Parser parser(input, base, url, state_override);
  return parser.run();
}

}  // namespace lx::url
