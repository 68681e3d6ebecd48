// The speech commands against stand-in `which` and `spd-say` that record their argv.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "main/speech.h"

namespace {

namespace fs = std::filesystem;
using lumox::speech::Reply;
using Json = nlohmann::json;
using Args = std::vector<std::string>;

// Each run of a stand-in appends its arguments, each ended by NUL, then a record separator.
constexpr const char* kRecord = "for a in \"$@\"; do printf '%s\\0' \"$a\"; done >>\"$log\"; printf '\\036' >>\"$log\"\n";

// The temporary stream closes the file at the end of its statement, before the script can be run;
// executing a file still open for writing would fail.
void write_script(const fs::path& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all);
}

// Splits the log into one argument list per run: "-C" is logged as those two bytes, NUL, then
// \036. A missing log gives an empty list, and a run without arguments would give an empty record.
std::vector<Args> read_records(const fs::path& log) {
  std::ifstream in(log, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<Args> records;
  Args current;
  size_t i = 0;
  while (i < data.size()) {
    // The separator is looked for only where an argument would start, so \036 in the middle of an
    // argument stays part of it.
    if (data[i] == '\036') {
      records.push_back(std::move(current));
      // A moved-from vector has unspecified contents, so it is emptied before it collects the next
      // record.
      current.clear();
      ++i;
      continue;
    }
    size_t end = data.find('\0', i);
    if (end == std::string::npos) break;  // a record still being written
    current.push_back(data.substr(i, end - i));
    i = end + 1;
  }
  return records;
}

// A zombie keeps its /proc entry until its parent waits for it, so false means ended and reaped.
bool process_exists(pid_t pid) { return fs::exists("/proc/" + std::to_string(pid)); }

class Speech : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "lx-speech-test.XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so tmpl holds the real path only after this
    // call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    std::string d = dir_.string();
    write_script(dir_ / "which", "log=" + d + "/which.log\n" + kRecord + "[ -x " + d + "/spd-say ] && exit 0\nexit 1\n");
    install_speech_tool();
    // Only the stand-ins can be found: the real client is never reached.
    setenv("PATH", d.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void install_speech_tool() {
    std::string d = dir_.string();
    // The flag files are tested at run time, so a test can create them after SetUp. With
    // cancel_hangs the shell notes its pid and turns into sleep by exec, so that pid belongs to
    // the sleeper and no record is written. sleep needs its full path because PATH holds nothing
    // but the test directory.
    write_script(dir_ / "spd-say",
                 "log=" + d + "/spd-say.log\n"
                 "if [ \"$1\" = -C ] && [ -f " + d + "/cancel_hangs ]; then echo $$ >" + d + "/cancel.pid; exec /bin/sleep 10; fi\n"
                 "if [ \"$1\" = -C ] && [ -f " + d + "/cancel_slow ]; then /bin/sleep 0.4; fi\n" + kRecord);
  }
  void remove_speech_tool() { fs::remove(dir_ / "spd-say"); }
  // Ends a death-test child, which skips TearDown.
  [[noreturn]] void exit_child(bool good) {
    // The child has a directory of its own from its own SetUp, so this does not touch the
    // parent's.
    fs::remove_all(dir_);
    std::exit(good ? 0 : 1);
  }

  std::vector<Args> which_runs() const { return read_records(dir_ / "which.log"); }
  std::vector<Args> speech_runs() const { return read_records(dir_ / "spd-say.log"); }
  // The speaking run is not waited for by the command; wait here until it has recorded itself.
  std::vector<Args> speech_runs_when(size_t count) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto runs = speech_runs();
    // Gives up after five seconds and returns whatever is there, so callers must check the size.
    while (runs.size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      runs = speech_runs();
    }
    return runs;
  }

  Reply speak(const Json& body) { return lumox::speech::speak_from_body(lx::json::Body{body}); }

  // Speaks `body` and gives the arguments the speaking run received.
  std::optional<Args> spoken_args(const Json& body) {
    // Starts from an empty log, so that records of an earlier loop turn are not counted again.
    fs::remove(dir_ / "spd-say.log");
    auto reply = speak(body);
    if (!reply.ok()) {
      ADD_FAILURE() << body.dump() << ": " << reply.error();
      return std::nullopt;
    }
    EXPECT_TRUE(reply->is_null()) << body.dump();
    // One successful speak makes two runs: the cancel, then the speaking run, which may still be
    // starting when the reply arrives.
    auto runs = speech_runs_when(2);
    if (runs.size() != 2) {
      ADD_FAILURE() << body.dump() << ": " << runs.size() << " runs of spd-say";
      return std::nullopt;
    }
    // The cancel is finished before speaking starts, so its record must be the first.
    EXPECT_EQ(runs[0], (Args{"-C"})) << body.dump();
    return runs[1];
  }

  fs::path dir_;
};

// Marks a key to be left out of the body. It differs from nullptr, which sends the key with a JSON
// null; the tables try both.
const Json kAbsent = Json::value_t::discarded;

Json speak_body(const std::string& text, const Json& lang = kAbsent, const Json& rate = kAbsent) {
  Json body = {{"text", text}};
  // A null value passes this test and is sent as null.
  if (!lang.is_discarded()) body["lang"] = lang;
  if (!rate.is_discarded()) body["rate"] = rate;
  return body;
}

TEST_F(Speech, RateBecomesAWholePercentageWithinLimits) {
  struct Case {
    Json rate;
    const char* want;
  };
  // The percentage is (rate - 1) * 100, rounded and held between -90 and 100: 1.234 gives 23.4 and
  // so "23", 0 gives -100 and so "-90", 7 gives 600 and so "100". A missing or null rate means 0,
  // and 1e300, far beyond float, still ends at the upper limit.
  const Case cases[] = {
      {kAbsent, "0"}, {nullptr, "0"}, {1, "0"},      {0.5, "-50"}, {1.5, "50"},  {2, "100"},
      {7, "100"},     {-3, "-90"},    {0, "-90"},    {0.1, "-90"}, {1.234, "23"}, {1e300, "100"},
  };
  for (const Case& c : cases) {
    auto args = spoken_args(speak_body("hello", kAbsent, c.rate));
    ASSERT_TRUE(args) << c.rate.dump();
    EXPECT_EQ(*args, (Args{"-r", c.want, "--", "hello"})) << "rate " << c.rate.dump();
  }
}

TEST_F(Speech, LanguageIsThePartBeforeTheRegion) {
  struct Case {
    Json lang;
    Args want;
  };
  // A missing or null language drops the -l option altogether. A given one is cut at the first
  // hyphen or underscore, and if nothing stands before it, as in "-x", -l is still passed with an
  // empty argument.
  const Case cases[] = {
      {kAbsent, {"-r", "0", "--", "hi"}},
      {nullptr, {"-r", "0", "--", "hi"}},
      {"fa-IR", {"-r", "0", "-l", "fa", "--", "hi"}},
      {"en_US", {"-r", "0", "-l", "en", "--", "hi"}},
      {"de", {"-r", "0", "-l", "de", "--", "hi"}},
      {"", {"-r", "0", "-l", "", "--", "hi"}},
      {"-x", {"-r", "0", "-l", "", "--", "hi"}},
  };
  for (const Case& c : cases) {
    auto args = spoken_args(speak_body("hi", c.lang));
    ASSERT_TRUE(args) << c.lang.dump();
    EXPECT_EQ(*args, c.want) << "lang " << c.lang.dump();
  }
}

TEST_F(Speech, TextIsCutToFourHundredScalarValues) {
  std::string two_byte, four_byte;
  for (int i = 0; i < 400; ++i) two_byte += "\xD8\xB3";  // Arabic letter seen
  for (int i = 0; i < 500; ++i) four_byte += "\xF0\x9F\x98\x80";
  struct Case {
    std::string text;
    std::string want;
  };
  // The limit counts code points, not bytes: 400 two-byte letters (800 bytes) pass whole, and 500
  // four-byte characters (2000 bytes) are cut to 400 * 4 = 1600 bytes, with no character split.
  const Case cases[] = {
      {std::string(500, 'a'), std::string(400, 'a')},
      {std::string(400, 'b'), std::string(400, 'b')},
      {two_byte, two_byte},
      {four_byte, four_byte.substr(0, 1600)},
      {"  padded text \n", "  padded text \n"},  // spoken untrimmed
  };
  for (const Case& c : cases) {
    auto args = spoken_args(speak_body(c.text));
    ASSERT_TRUE(args);
    // Without a language the arguments are -r, 0, -- and the text, so back() is the text.
    ASSERT_EQ(args->size(), 4u);
    EXPECT_EQ(args->back(), c.want) << c.text.size() << " bytes in";
  }
}

TEST_F(Speech, TextBeginningWithAHyphenFollowsTheEndOfOptions) {
  auto args = spoken_args(speak_body("-r 50 --help", "en", 1));
  ASSERT_TRUE(args);
  // The text stays a single argument after "--", where the tool no longer looks for options.
  EXPECT_EQ(*args, (Args{"-r", "0", "-l", "en", "--", "-r 50 --help"}));
}

TEST_F(Speech, BlankTextLooksUpTheToolAndDoesNothingElse) {
  // The third text is U+3000, U+00A0 and U+2028, white space outside ASCII. The last shows that
  // the cut comes before the blank test: its words start after 400 spaces and are gone by then.
  const std::string blanks[] = {"", "   \n\t ", "\xE3\x80\x80\xC2\xA0\xE2\x80\xA8", std::string(400, ' ') + "late words"};
  for (const std::string& text : blanks) {
    fs::remove(dir_ / "which.log");
    auto reply = speak(speak_body(text));
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_TRUE(reply->is_null());
    // The lookup happens even when there is nothing to say, which is why blank text fails when the
    // tool is missing.
    EXPECT_EQ(which_runs(), (std::vector<Args>{{"spd-say"}})) << text.size();
  }
  // This log is not cleared in the loop, so it covers all the blank texts.
  EXPECT_TRUE(speech_runs().empty());
}

TEST_F(Speech, CancelIsWaitedForBeforeSpeaking) {
  // Delays the cancel's record by 0.4 seconds; a speaking run started without waiting would be
  // logged first.
  std::ofstream(dir_ / "cancel_slow").put('\n');
  auto args = spoken_args(speak_body("after the cancel"));  // checks the cancel's record comes first
  ASSERT_TRUE(args);
  EXPECT_EQ(args->back(), "after the cancel");
}

TEST_F(Speech, ArgumentErrorsRunNothing) {
  struct Case {
    Json body;
    std::string want_prefix;
  };
  // Types are not converted: the text "1" and true are both refused as a rate. A body that is an
  // array has no keys, so it counts as missing `text`.
  const Case cases[] = {
      {Json::object(), "invalid args `text` for command `tts_speak`: command tts_speak missing required key text"},
      {Json::array({"hello"}), "invalid args `text` for command `tts_speak`: command tts_speak missing required key text"},
      {{{"text", 5}}, "invalid args `text` for command `tts_speak`: "},
      {{{"text", "hi"}, {"lang", 5}}, "invalid args `lang` for command `tts_speak`: "},
      {{{"text", "hi"}, {"rate", "1"}}, "invalid args `rate` for command `tts_speak`: "},
      {{{"text", "hi"}, {"rate", true}}, "invalid args `rate` for command `tts_speak`: "},
      // The first bad argument answers.
      {{{"text", 1}, {"rate", "1"}}, "invalid args `text` for command `tts_speak`: "},
  };
  for (const Case& c : cases) {
    auto reply = speak(c.body);
    ASSERT_FALSE(reply.ok()) << c.body.dump();
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(reply.error().rfind(c.want_prefix, 0), 0u) << c.body.dump() << " gave " << reply.error();
  }
  // Arguments are checked before the tool is looked up, so not even `which` has run.
  EXPECT_TRUE(which_runs().empty());
  EXPECT_TRUE(speech_runs().empty());

  // A body of raw bytes has no keys to read and gets a message of its own.
  auto bytes = lumox::speech::speak_from_body(lx::json::Body{std::vector<uint8_t>{1, 2}});
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.error(),
            "invalid args `text` for command `tts_speak`: command tts_speak expected a value for key text "
            "but the IPC call used a bytes payload");
}

TEST_F(Speech, NulInTheTextRunsTheCancelThenFails) {
  // The length is given because the constructor would otherwise stop at the NUL: 6 + 1 + 5 = 12
  // bytes.
  auto reply = speak(speak_body(std::string("before\0after", 12)));
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "nul byte found in provided data");
  // Speech already under way is therefore stopped even though the new text fails.
  EXPECT_EQ(speech_runs(), (std::vector<Args>{{"-C"}}));
}

TEST_F(Speech, NulPastTheCutIsNeverSeen) {
  // The NUL is the 401st character, so the cut removes it before the arguments are built.
  auto args = spoken_args(speak_body(std::string(400, 'z') + std::string("\0", 1)));
  ASSERT_TRUE(args);
  EXPECT_EQ(args->back(), std::string(400, 'z'));
}

TEST_F(Speech, WithoutTheToolSpeakFailsAndStopDoesNothing) {
  remove_speech_tool();
  for (const std::string text : {"hello", "   "}) {
    auto reply = speak(speak_body(text));
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), "no tts backend");
  }
  auto stopped = lumox::speech::stop_speech();
  ASSERT_TRUE(stopped.ok());
  EXPECT_TRUE(stopped->is_null());
  // Two speaks and one stop, each with its own lookup; nothing is remembered between them.
  EXPECT_EQ(which_runs().size(), 3u);
  EXPECT_TRUE(speech_runs().empty());
}

TEST_F(Speech, StopCancelsWhenTheToolIsThere) {
  auto stopped = lumox::speech::stop_speech();
  ASSERT_TRUE(stopped.ok());
  EXPECT_TRUE(stopped->is_null());
  EXPECT_EQ(which_runs(), (std::vector<Args>{{"spd-say"}}));
  // Read without polling, since stop returns after the cancel run has ended.
  EXPECT_EQ(speech_runs(), (std::vector<Args>{{"-C"}}));
}

// A cancel run that hangs holds the event loop for two seconds at most, and is reaped later.
TEST_F(Speech, HangingCancelIsWaitedForBrieflyAndReaped) {
  std::ofstream(dir_ / "cancel_hangs").put('\n');
  auto started = std::chrono::steady_clock::now();
  auto reply = speak(speak_body("still spoken"));
  auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(reply.ok()) << reply.error();
  // The lower bound sits a little under the two-second limit, and the upper one stays well below
  // the ten seconds the cancel sleeps.
  EXPECT_GE(waited, std::chrono::milliseconds(1900));
  EXPECT_LT(waited, std::chrono::milliseconds(6000));

  auto runs = speech_runs_when(1);
  // The hanging cancel writes no record, so the speaking run is the only one in the log.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (Args{"-r", "0", "--", "still spoken"}));

  pid_t cancel = 0;
  std::ifstream(dir_ / "cancel.pid") >> cancel;
  ASSERT_GT(cancel, 0);
  // Reaching the time limit does not kill the cancel run; it is still there after the command has
  // returned.
  ASSERT_TRUE(process_exists(cancel));
  // Ends the sleeper now, so the reaping can be seen without waiting out its ten seconds.
  ASSERT_EQ(kill(cancel, SIGTERM), 0);
  // Once reaped, not even a zombie is left.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (process_exists(cancel) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(process_exists(cancel));
}

// The availability answer lives for the process, so each case runs in a child process of its own.
TEST_F(Speech, AvailabilityIsAskedOnceAndKept) {
  // In this style the child starts the test binary afresh and runs SetUp again, so it begins with
  // empty logs and no remembered answer.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The answer stays true after the tool is removed, and one lookup serves both calls.
  EXPECT_EXIT(
      {
        auto first = lumox::speech::speech_available();
        remove_speech_tool();
        auto second = lumox::speech::speech_available();
        bool good = first.ok() && *first == true && second.ok() && *second == true && which_runs().size() == 1;
        exit_child(good);
      },
      ::testing::ExitedWithCode(0), "");
  // A negative answer is kept as well: installing the tool later changes nothing, and spd-say
  // itself is not run to find out.
  EXPECT_EXIT(
      {
        remove_speech_tool();
        auto first = lumox::speech::speech_available();
        install_speech_tool();
        auto second = lumox::speech::speech_available();
        bool good = first.ok() && *first == false && second.ok() && *second == false && which_runs().size() == 1 &&
                    speech_runs().empty();
        exit_child(good);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(SpeechArguments, RateAndLanguageAreComputedAlone) {
  EXPECT_EQ(lumox::speech::rate_percent(std::nullopt), 0);
  // NaN is treated like a missing rate, while the infinities go to the nearest limit.
  EXPECT_EQ(lumox::speech::rate_percent(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(lumox::speech::rate_percent(std::numeric_limits<float>::infinity()), 100);
  EXPECT_EQ(lumox::speech::rate_percent(-std::numeric_limits<float>::infinity()), -90);
  // 1.125 gives exactly 12.5 and 0.875 exactly -12.5; both are exact in binary, so these really
  // test the halfway case.
  EXPECT_EQ(lumox::speech::rate_percent(1.125f), 13);  // halves go away from zero
  EXPECT_EQ(lumox::speech::rate_percent(0.875f), -13);
  EXPECT_EQ(lumox::speech::rate_argument(0.75f), "-25");
  // Whichever separator comes first ends the language, here the underscore.
  EXPECT_EQ(lumox::speech::language_argument("pt_BR-x"), "pt");
  EXPECT_EQ(lumox::speech::language_argument("_x"), "");
}

}  // namespace
