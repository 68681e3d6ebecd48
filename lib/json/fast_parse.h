// A JSON reader for page-call arguments: the value nlohmann::json's own parser would build, read
// with bulk string scanning instead of a per-character token buffer.
//
// It accepts exactly what nlohmann::json::parse accepts (a leading UTF-8 byte order mark
// included) and builds the same value, number types included, except:
//  - An unpaired surrogate escape (\ud800 alone, or a high one not followed by a low one) reads
//    as U+FFFD, as the web platform converts such strings to UTF-8. JSON.stringify writes them
//    as escapes, so a page sending such a string gets a reply instead of a parse failure.
//    LoneSurrogate::reject keeps nlohmann's refusal.
//  - A raw NUL byte is refused wherever it stands; nlohmann stops reading at one outside a
//    string and ignores whatever follows.
//  - Arrays and objects nest at most kMaxJsonDepth deep, so no caller recursing over the value
//    (dump, copy, compare) can run out of stack.
#pragma once
#include <string_view>

#include <nlohmann/json.hpp>

#include "sys/result.h"

namespace lx::json {

inline constexpr int kMaxJsonDepth = 512;

enum class LoneSurrogate { replace, reject };

// The value, or a short text naming the fault and its byte offset. Never throws.
Result<nlohmann::json> parse_json(std::string_view text, LoneSurrogate lone = LoneSurrogate::replace);

}  // namespace lx::json
