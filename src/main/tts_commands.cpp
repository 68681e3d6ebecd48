// The speech commands: inline on the event-loop thread, answered by the dispatcher.
#include "main/commands.h"
#include "main/speech.h"

namespace lumox {

Reply tts_available(Invoke&) { return speech::speech_available(); }

Reply tts_speak(Invoke& call) { return speech::speak_from_body(call.body); }

Reply tts_stop(Invoke&) { return speech::stop_speech(); }

}  // namespace lumox
