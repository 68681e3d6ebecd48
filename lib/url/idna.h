// Domain to ASCII: UTS #46 processing (non-transitional, hyphens and DNS length unchecked).
#pragma once
#include <string>
#include <string_view>

#include "sys/result.h"

namespace lx::url {

// domain is valid UTF-8 (percent-decoded already). An all-ASCII domain is only lower-cased;
// otherwise every label is mapped, normalised and validated, and non-ASCII labels become
// "xn--" labels. The forbidden-code-point and IPv4 checks belong to the host parser.
Result<std::string> domain_to_ascii(std::string_view domain);

}  // namespace lx::url
