// Text read aloud through speech-dispatcher's command-line client, found on the search path.
// Nothing here touches GTK or WebKit, so the commands can be driven without a web view.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json/args.h"
#include "sys/result.h"

namespace lumox::speech {

// A command's answer: the JSON value for the page, or the text that rejects its promise.
using Reply = lx::Result<nlohmann::json>;

inline constexpr const char* kSpeechTool = "spd-say";
inline constexpr size_t kMaxSpokenScalars = 400;

// Runs `which spd-say` and waits; the tool's name when it exited with status 0.
std::optional<std::string> find_speech_tool();

// The first `max_scalars` Unicode scalar values of `text` (all of it when shorter).
std::string_view cut_to_scalars(std::string_view text, size_t max_scalars);
// Empty, or nothing but Unicode White_Space.
bool is_blank(std::string_view text);
// The `-r` value: the rate limited to 0.1..2.0, as a whole percentage away from normal speed.
int rate_percent(std::optional<float> rate);
std::string rate_argument(std::optional<float> rate);
// The `-l` value: the language part of a tag such as "fa-IR" or "en_US".
std::string language_argument(std::string_view lang);

// Asks the speech tool to stop what it is saying. Waits a short while at most: a client that
// cannot reach an audio output may hang, and the caller is the event-loop thread.
void cancel_speech();

// The three page commands, once their arguments are taken.
Reply speech_available();
Reply speak_text(std::string_view text, const std::optional<std::string>& lang, std::optional<float> rate);
Reply stop_speech();

// `tts_speak` from a call body: text, lang, rate in that order; the first bad one answers.
Reply speak_from_body(const lx::json::Body& body);

}  // namespace lumox::speech
