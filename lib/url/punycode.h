// Punycode (RFC 3492) for domain labels, without the "xn--" prefix.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lx::url {

// Encodes code points; none when a count overflows.
std::optional<std::string> punycode_encode(const std::vector<char32_t>& input);
// Decodes an ASCII label body; none when it is not valid Punycode.
std::optional<std::vector<char32_t>> punycode_decode(std::string_view input);

}  // namespace lx::url
