// Base64 reading: lenient about white space and padding, strict about everything else.
#pragma once
#include <string>
#include <string_view>

#include "sys/result.h"

namespace lx::sys {

// Decodes the standard alphabet. Tab, LF, CR and space are skipped; the first "=" ends the
// input; any other character fails with "bad base64". Bits that do not make a whole byte at the
// end are dropped, so neither length nor padding is checked.
Result<std::string> decode_base64(std::string_view text);

}  // namespace lx::sys
