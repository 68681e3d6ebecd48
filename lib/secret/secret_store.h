// A small Secret Service client: store, read and delete one secret found by its attributes.
//
// Every call blocks the calling thread for at most `limit` (plus a short grace for a cancelled
// call to report back): a service that does not answer, or an unlock prompt nobody answers,
// gives an error text, never a hang. Each call opens its own connection to the service (its
// own session) and shares nothing with other calls, so any thread may call at any time.
#pragma once
#include <chrono>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "sys/result.h"

namespace lx::secret {

using Attributes = std::map<std::string, std::string>;

// Unlocks the default collection if it is locked. Talking to the service may take `limit`; a
// prompt it shows may then wait for the person up to `prompt_limit`, and one still open after
// that, or when `stop` is requested, is dismissed and the call fails. A service without a
// default collection has nothing to unlock. Gives how long a prompt was shown (zero for none).
Result<std::chrono::milliseconds> unlock_default_collection(std::chrono::milliseconds limit,
                                                            std::chrono::milliseconds prompt_limit,
                                                            std::stop_token stop = {});

// Creates the item in the default collection, or replaces the secret of the item there that
// has exactly these attributes.
Status store_secret(const Attributes& attributes, std::string_view label, std::string_view secret,
                    std::string_view content_type, std::chrono::milliseconds limit);

// The secret of the most recently changed matching item; nothing when no item matches.
// Matching items that stay locked after the unlock attempt are an error, not "nothing".
Result<std::optional<std::string>> read_secret(const Attributes& attributes, std::chrono::milliseconds limit);

// Deletes every matching item; none matching is success.
Status delete_secret(const Attributes& attributes, std::chrono::milliseconds limit);

}  // namespace lx::secret
