// The basic URL parser, with the state overrides the pattern canonicalisers need.
#pragma once
#include <string_view>

#include "sys/result.h"
#include "url/url.h"

namespace lx::url {

enum class ParserState {
  None,
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Hostname,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

bool is_special_scheme(std::string_view scheme);
// The default port of a special scheme, or -1.
int default_port(std::string_view scheme);

// With ParserState::None this parses input into a fresh url (which must be default-constructed);
// with an override it changes the given url the way the URL setters do.
Status basic_parse(std::string_view input, const Url* base, Url& url, ParserState state_override = ParserState::None);

}  // namespace lx::url
