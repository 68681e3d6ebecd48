// Canonicalising component text for patterns (through a throwaway URL and the basic parser's
// state overrides), and filling in a pattern's or an input's components.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "sys/result.h"
#include "url/pattern.h"

namespace lx::url {

Result<std::string> canonicalize_protocol(std::string_view value);
Result<std::string> canonicalize_username(std::string_view value);
Result<std::string> canonicalize_password(std::string_view value);
Result<std::string> canonicalize_hostname(std::string_view value);
Result<std::string> canonicalize_ipv6_hostname(std::string_view value);
Result<std::string> canonicalize_port(std::string_view value, std::optional<std::string_view> protocol);
Result<std::string> canonicalize_pathname(std::string_view value);
Result<std::string> canonicalize_opaque_pathname(std::string_view value);
Result<std::string> canonicalize_search(std::string_view value);
Result<std::string> canonicalize_hash(std::string_view value);

enum class InitKind { Pattern, Url };

// Resolves init against its base_url and strips or canonicalises each component: for a
// pattern the text stays pattern syntax; for an input (Url) every component is canonicalised
// and the absent ones start out empty.
Result<PatternInit> process_init(const PatternInit& init, InitKind kind);

}  // namespace lx::url
