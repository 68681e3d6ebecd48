// The host parser: IPv6 in brackets, opaque hosts, domains (through IDNA) and IPv4 forms.
#pragma once
#include <string>
#include <string_view>

#include "sys/result.h"

namespace lx::url {

// input is valid UTF-8 and not empty unless is_opaque. Returns the serialised host.
Result<std::string> parse_host_serialized(std::string_view input, bool is_opaque);

}  // namespace lx::url
