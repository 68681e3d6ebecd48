// UTF-8 helpers shared by every layer: validation, Unicode white space, scalar iteration.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace lx::sys {
bool is_valid_utf8(std::string_view s);
// Unicode White_Space property.
bool is_unicode_white_space(char32_t c);
// Removes Unicode white space from both ends of valid UTF-8 text.
std::string_view trim_unicode(std::string_view s);
// Decodes the scalar at s[i] (valid UTF-8 assumed), advancing i; invalid bytes decode as U+FFFD.
char32_t next_scalar(std::string_view s, size_t& i);
void append_utf8(std::string& out, char32_t c);
// Replaces invalid UTF-8 sequences by U+FFFD.
std::string to_utf8_lossy(std::string_view s);
}  // namespace lx::sys
