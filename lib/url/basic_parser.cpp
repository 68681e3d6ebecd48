#include "url/basic_parser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "sys/text.h"
#include "url/host_parser.h"
#include "url/percent_encode.h"

namespace lx::url {
namespace {

constexpr int kEof = -1;

// Characters the states stop at, one bit each, so that a run of ordinary characters is found
// with one table look-up per byte.
enum : uint8_t { kSlash = 1, kBackslash = 2, kQuestion = 4, kHash = 8, kColon = 16, kBracket = 32, kAt = 64 };
constexpr std::array<uint8_t, 256> make_stop_table() {
  std::array<uint8_t, 256> t{};
  t['/'] = kSlash;
  t['\\'] = kBackslash;
  t['?'] = kQuestion;
  t['#'] = kHash;
  t[':'] = kColon;
  t['['] = kBracket;
  t[']'] = kBracket;
  t['@'] = kAt;
  return t;
}
constexpr std::array<uint8_t, 256> kStop = make_stop_table();

// Whether any byte is a tab or newline (bit 0) or not ASCII (bit 1), eight bytes at a time.
unsigned scan_input(std::string_view s) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  auto has_byte = [](uint64_t x, uint64_t v) {
    const uint64_t y = x ^ (v * kOnes);
    return ((y - kOnes) & ~y & kHigh) != 0;
  };
  unsigned flags = 0;
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t x;
    std::memcpy(&x, s.data() + i, 8);
    if (x & kHigh) flags |= 2;
    if (has_byte(x, '\t') || has_byte(x, '\n') || has_byte(x, '\r')) flags |= 1;
  }
  for (; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x80) flags |= 2;
    if (b == '\t' || b == '\n' || b == '\r') flags |= 1;
  }
  return flags;
}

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
    special_ = is_special_scheme(url_.scheme);
  }

  Status run();

 private:
  int at(long i) const { return i >= 0 && static_cast<size_t>(i) < in_.size() ? static_cast<unsigned char>(in_[static_cast<size_t>(i)]) : kEof; }
  std::string_view remaining() const {
    const auto next = static_cast<size_t>(p_ + 1);
    return next <= in_.size() ? in_.substr(next) : std::string_view();
  }
  bool special() const { return special_; }
  // The host read so far (it is always one stretch of the input); resets for the next one.
  std::string_view host_text() {
    if (host_start_ < 0) return {};
    const auto start = static_cast<size_t>(host_start_);
    host_start_ = -1;
    return in_.substr(start, static_cast<size_t>(p_) - start);
  }
  void set_scheme(std::string scheme) {
    url_.scheme = std::move(scheme);
    special_ = is_special_scheme(url_.scheme);
  }
  // Roughly how many path segments are left, to size the path once.
  size_t segments_ahead() const {
    size_t count = 1;
    for (size_t i = static_cast<size_t>(std::max(p_, 0L)); i < in_.size(); ++i) {
      const char c = in_[i];
      if (c == '?' || c == '#') break;
      count += (c == '/' || (c == '\\' && special_)) ? 1 : 0;
    }
    return count;
  }
  // Where the authority, or the host and port, ends: at / ? # (and \ when special).
  size_t authority_end(size_t from) const {
    const uint8_t stop = kSlash | kQuestion | kHash | (special_ ? kBackslash : 0);
    size_t i = from;
    while (i < in_.size() && !(kStop[static_cast<unsigned char>(in_[i])] & stop)) ++i;
    return i;
  }
  bool overridden() const { return override_ != ParserState::None; }

  std::string_view in_;
  const Url* base_;
  Url& url_;
  ParserState override_;
  ParserState state_;
  std::string buffer_;
  long host_start_ = -1;  // the host and hostname states read one stretch of input, from here
  bool inside_brackets_ = false;
  bool special_ = false;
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
          // The whole run of scheme characters at once.
          long end = p_ + 1;
          while (end < n) {
            const auto b = static_cast<unsigned char>(in_[static_cast<size_t>(end)]);
            if (!(is_ascii_alpha(b) || is_ascii_digit(b) || b == '+' || b == '-' || b == '.')) break;
            ++end;
          }
          for (long i = p_; i < end; ++i)
            buffer_.push_back(static_cast<char>(ascii_lower(static_cast<unsigned char>(in_[static_cast<size_t>(i)]))));
          p_ = end - 1;
        } else if (c == ':') {
          if (overridden()) {
            if (is_special_scheme(url_.scheme) != is_special_scheme(buffer_)) return ok_status();
            if ((includes_credentials(url_) || url_.port) && buffer_ == "file") return ok_status();
            if (url_.scheme == "file" && url_.host && url_.host->empty()) return ok_status();
          }
          set_scheme(std::move(buffer_));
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
          set_scheme(base_->scheme);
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
        set_scheme(base_->scheme);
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

      case ParserState::Authority: {
        // Everything up to the last "@" before the end of the authority is user information:
        // "@" signs before it become "%40" (the user-info set encodes them) and the first ":"
        // splits user name from password.
        const size_t from = static_cast<size_t>(p_);
        const size_t end = authority_end(from);
        const std::string_view authority = in_.substr(from, end - from);
        const size_t at_sign = authority.rfind('@');
        size_t host_start = from;
        if (at_sign != std::string_view::npos) {
          const std::string_view info = authority.substr(0, at_sign);
          const size_t colon = info.find(':');
          percent_encode_append(url_.username, info.substr(0, colon), EncodeSet::Userinfo);
          if (colon != std::string_view::npos)
            percent_encode_append(url_.password, info.substr(colon + 1), EncodeSet::Userinfo);
          if (at_sign + 1 == authority.size()) return Error{"credentials without a host"};
          host_start = from + at_sign + 1;
        }
        p_ = static_cast<long>(host_start) - 1;
        state_ = ParserState::Host;
        break;
      }

      case ParserState::Host:
      case ParserState::Hostname:
        if (overridden() && url_.scheme == "file") {
          --p_;
          state_ = ParserState::FileHost;
        } else if (c == ':' && !inside_brackets_) {
          const std::string_view text = host_text();
          if (text.empty()) return Error{"empty host"};
          if (override_ == ParserState::Hostname) return Error{"unexpected port"};
          auto host = parse_host_serialized(text, !special());
          if (!host) return host.take_error();
          url_.host = std::move(*host);
          state_ = ParserState::Port;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          const std::string_view text = host_text();
          --p_;
          if (special() && text.empty()) return Error{"empty host"};
          if (overridden() && text.empty() && (includes_credentials(url_) || url_.port)) return Error{"empty host"};
          auto host = parse_host_serialized(text, !special());
          if (!host) return host.take_error();
          url_.host = std::move(*host);
          state_ = ParserState::PathStart;
          if (overridden()) return ok_status();
        } else {
          // Up to the next character this state acts on.
          if (host_start_ < 0) host_start_ = p_;
          const uint8_t stop = kSlash | kQuestion | kHash | kColon | kBracket | (special_ ? kBackslash : 0);
          long end = p_;
          while (end < n) {
            const char b = in_[static_cast<size_t>(end)];
            if (kStop[static_cast<unsigned char>(b)] & stop) {
              if (b == '[') inside_brackets_ = true;
              else if (b == ']') inside_brackets_ = false;
              else if (b != ':' || !inside_brackets_) break;
            }
            ++end;
          }
          p_ = end - 1;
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
        set_scheme("file");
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
            if (url_.path.capacity() == 0) url_.path.reserve(segments_ahead());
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
          const uint8_t stop = kSlash | (special_ ? kBackslash : 0) | (overridden() ? 0 : kQuestion | kHash);
          long end = p_;
          while (end < n && !(kStop[static_cast<unsigned char>(in_[static_cast<size_t>(end)])] & stop)) ++end;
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
          if (c == '#') {
            url_.fragment = std::string();
            state_ = ParserState::Fragment;
          }
        } else {
          // Output is always UTF-8, so the query can be encoded as it is read.
          long end = p_;
          while (end < n && (overridden() || in_[static_cast<size_t>(end)] != '#')) ++end;
          percent_encode_append(*url_.query, in_.substr(static_cast<size_t>(p_), static_cast<size_t>(end - p_)),
                                special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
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
  const unsigned flags = scan_input(input);
  const bool has_tab_or_newline = flags & 1, has_non_ascii = flags & 2;
  if (has_tab_or_newline) {
    owned.reserve(input.size());
    for (char c : input)
      if (!is_tab_or_newline(static_cast<unsigned char>(c))) owned.push_back(c);
    input = owned;
  }
  if (has_non_ascii && !sys::is_valid_utf8(input)) {
    owned = sys::to_utf8_lossy(input);
    input = owned;
  }
  Parser parser(input, base, url, state_override);
  return parser.run();
}

}  // namespace lx::url
