/*
 * Runs the speech tool as a child process and turns the outcome into a Reply. A speak request
 * passes from speak_from_body to speak_text, which probes for the tool, cuts the text, cancels
 * earlier speech and then spawns the new run without waiting for its end. Speaking and stopping
 * probe the search path on each call; only speech_available keeps its answer, in an atomic.
 */
#include "main/speech.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "sys/spawn.h"
#include "sys/text.h"

namespace lumox::speech {

namespace {

using lx::sys::Stdio;

// How long the event-loop thread waits for a cancel run before leaving it to finish alone.
constexpr std::chrono::milliseconds kCancelWait{2000};

constexpr std::string_view kCommand = "tts_speak";

// Known once asked; the answer holds for the life of the process.
enum class Availability : int { Unknown, Yes, No };
std::atomic<Availability> g_availability{Availability::Unknown};

}  // namespace

std::optional<std::string> find_speech_tool() {
  lx::sys::SpawnOptions opts{Stdio::Inherit, Stdio::Null, Stdio::Null};
  auto pid = lx::sys::spawn({"which", kSpeechTool}, opts);
  if (!pid) return std::nullopt;
  auto status = lx::sys::wait_child(*pid);
  if (!status || *status != 0) return std::nullopt;
  return std::string(kSpeechTool);
}

std::string_view cut_to_scalars(std::string_view text, size_t max_scalars) {
  size_t end = 0;
  // `end` is a byte offset that moves one whole scalar at a time, so the cut cannot split a UTF-8
  // sequence: "né" cut to 2 scalars keeps 3 bytes.
  for (size_t n = 0; n < max_scalars && end < text.size(); ++n) (void)lx::sys::next_scalar(text, end);
  return text.substr(0, end);
}

bool is_blank(std::string_view text) { return lx::sys::trim_unicode(text).empty(); }

int rate_percent(std::optional<float> rate) {
  float r = rate.value_or(1.0f);
  float c = std::clamp(r, 0.1f, 2.0f);
  // A rate of 1.5 gives 50, 0.1 gives -90, and 5.0 is first limited to 2.0 and gives 100.
  float x = std::round((c - 1.0f) * 100.0f);
  int32_t whole;
  // NaN compares false with both limits and so passes the clamp; converting it to an integer would
  // be undefined, so it becomes normal speed.
  if (std::isnan(x)) {
    whole = 0;
  } else if (x >= static_cast<float>(std::numeric_limits<int32_t>::max())) {
    whole = std::numeric_limits<int32_t>::max();
  } else if (x <= static_cast<float>(std::numeric_limits<int32_t>::min())) {
    whole = std::numeric_limits<int32_t>::min();
  } else {
    whole = static_cast<int32_t>(x);
  }
  return std::clamp<int32_t>(whole, -100, 100);
}

std::string rate_argument(std::optional<float> rate) { return std::to_string(rate_percent(rate)); }

std::string language_argument(std::string_view lang) {
  // Without a separator find_first_of returns npos, and the minimum keeps the whole tag: "fa"
  // stays "fa".
  return std::string(lang.substr(0, std::min(lang.find_first_of("-_"), lang.size())));
}

void cancel_speech() {
  // Its streams are the shell's; whether it starts or how it ends does not matter.
  auto pid = lx::sys::spawn({kSpeechTool, "-C"});
  if (!pid) return;
  // A run that outlasts the wait is handed to the reaper, so it does not stay a zombie.
  if (!lx::sys::wait_child_for(*pid, kCancelWait)) lx::sys::reap_when_done(*pid);
}

Reply speech_available() {
  Availability known = g_availability.load();
  // A No is kept as well: a tool installed later is reported only after a restart, though
  // speak_text would already find it.
  if (known == Availability::Unknown) {
    known = find_speech_tool() ? Availability::Yes : Availability::No;
    g_availability.store(known);
  }
  return nlohmann::json(known == Availability::Yes);
}

Reply speak_text(std::string_view text, const std::optional<std::string>& lang, std::optional<float> rate) {
  if (!find_speech_tool()) return lx::Error{"no tts backend"};
  std::string_view spoken = cut_to_scalars(text, kMaxSpokenScalars);
  // Judged after the cut, so 400 leading spaces count as blank whatever follows. Returning here
  // leaves earlier speech running.
  if (is_blank(spoken)) return nlohmann::json(nullptr);

  cancel_speech();

  std::vector<std::string> argv{kSpeechTool, "-r", rate_argument(rate)};
  if (lang) {
    argv.push_back("-l");
    argv.push_back(language_argument(*lang));
  }
  argv.push_back("--");  // the text may begin with a hyphen
  argv.emplace_back(spoken);

  auto pid = lx::sys::spawn(argv, {Stdio::Inherit, Stdio::Null, Stdio::Null});
  if (!pid) return pid.take_error();
  // The page is answered while speech goes on; the child is reaped whenever it ends.
  lx::sys::reap_when_done(*pid);
  return nlohmann::json(nullptr);
}

Reply stop_speech() {
  if (find_speech_tool()) cancel_speech();
  return nlohmann::json(nullptr);
}

Reply speak_from_body(const lx::json::Body& body) {
  auto text = lx::json::arg_string(body, kCommand, "text");
  if (!text) return text.take_error();
  auto lang = lx::json::arg_opt_string(body, kCommand, "lang");
  if (!lang) return lang.take_error();
  auto rate = lx::json::arg_opt_f32(body, kCommand, "rate");
  if (!rate) return rate.take_error();
  return speak_text(*text, *lang, *rate);
}

}  // namespace lumox::speech
