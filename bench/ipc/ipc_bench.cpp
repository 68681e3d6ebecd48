// Page-call round trips through the web-view layer (key check, admission, dispatch, reply envelope)
// against a bare WebKitGTK script message with reply in the same process. Needs a display.
//
// Per-call times are taken in this process between successive arrivals of a sequential loop
// (one arrival to the next is one full round trip), so they do not depend on the page's timer
// resolution. Rates and the 1 MiB call are timed by the page.
#include <brotli/encode.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "webapp/acl.h"
#include "webapp/app.h"

namespace {

using lx::webapp::AppHandle;
using lx::webapp::Invoke;
using lx::webapp::Json;

constexpr int kWarmup = 300;
constexpr int kTimed = 3000;
constexpr int kRated = 2000;
constexpr int kBig = 10;
constexpr int kRounds = 3;  // alternating bare and layer rounds; the median round is printed

// The same procedure for both sides; `call` sends one page call and gives its promise.
constexpr const char* kBenchScript = R"JS(
async function runBench(call, report) {
  for (let i = 0; i < WARMUP; i++) await call({});
  await report({phase: 'timed-start'});
  for (let i = 0; i < TIMED; i++) await call({i});
  await report({phase: 'timed-end'});
  let t = performance.now();
  for (let i = 0; i < RATED; i++) await call({});
  const sequential = RATED / ((performance.now() - t) / 1000);
  t = performance.now();
  await Promise.all(Array.from({length: RATED}, () => call({})));
  const pipelined = RATED / ((performance.now() - t) / 1000);
  const big = 'x'.repeat(1 << 20), times = [];
  for (let i = 0; i < BIG; i++) { t = performance.now(); await call({data: big}); times.push(performance.now() - t); }
  times.sort((a, b) => a - b);
  await report({phase: 'done', sequential, pipelined, big_ms: times[times.length >> 1]});
}
)JS";

// Fills the upper-case placeholders in kBenchScript with the constants above, so both pages run
// the same counts. A new placeholder must not occur inside another word of the script, because the
// replacement is plain text.
std::string bench_script() {
  std::string s = kBenchScript;
  auto put = [&](const std::string& name, int v) {
    // Searching starts from the front after each replacement, which catches repeated names such as
    // RATED. It ends because the digits put in can't contain the name again.
    for (size_t at; (at = s.find(name)) != std::string::npos;) s.replace(at, name.size(), std::to_string(v));
  };
  put("WARMUP", kWarmup);
  put("TIMED", kTimed);
  put("RATED", kRated);
  put("BIG", kBig);
  return s;
}

// What one side measured in one round. The gaps come from this process, the other three figures
// from the page's final report.
struct Figures {
  std::vector<double> gaps_ms;  // successive arrivals during the timed loop
  double sequential = 0, pipelined = 0, big_ms = 0;
  // Sorts a copy, so the gaps keep their arrival order. With 10 values, p = 0.5 reads index 5 and
  // p = 0.99 reads index 9; the clamp keeps p = 1 inside the vector. No gaps gives 0.
  double percentile(double p) const {
    if (gaps_ms.empty()) return 0;
    auto v = gaps_ms;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
  }
};

// The median of each figure over the rounds.
struct Summary {
  // Each figure is reduced on its own, so p50 and p99 may come from different rounds.
  double p50 = 0, p99 = 0, sequential = 0, pipelined = 0, big_ms = 0;
};
// For an even count this is the upper of the two middle values; three rounds read index 1.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}
// Percentiles are taken within each round first and only then reduced to a median, so one
// disturbed round can't pull its slow calls into the others.
Summary summarise(const std::vector<Figures>& rounds) {
  std::vector<double> p50, p99, seq, pipe, big;
  for (const auto& f : rounds) {
    p50.push_back(f.percentile(0.5));
    p99.push_back(f.percentile(0.99));
    seq.push_back(f.sequential);
    pipe.push_back(f.pipelined);
    big.push_back(f.big_ms);
  }
  return {median(p50), median(p99), median(seq), median(pipe), median(big)};
}

// Collects arrival times while a side's timed loop runs.
struct Recorder {
  // Warm-up and rate calls pass through arrival() too; this flag keeps their gaps out of the
  // figures.
  bool timing = false;
  // The zero time point means that no call of the timed loop has arrived yet.
  std::chrono::steady_clock::time_point last{};
  // Not owned. It must point at a live Figures before the page starts its run, since arrival() and
  // report() write through it unchecked.
  Figures* into = nullptr;
  void arrival() {
    auto now = std::chrono::steady_clock::now();
    // The first timed call has no predecessor, so it only sets the start of the first gap.
    if (timing && last.time_since_epoch().count())
      into->gaps_ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  }
  // Gives true when the side finished.
  bool report(const Json& r) {
    std::string phase = r.value("phase", "");
    if (phase == "timed-start") {
      timing = true;
      // Forgets the last warm-up arrival, so the time spent on the phase report isn't counted as a
      // round trip.
      last = {};
    } else if (phase == "timed-end") {
      timing = false;
      if (!into->gaps_ms.empty()) into->gaps_ms.pop_back();  // the gap to the end report itself
    } else if (phase == "done") {
      into->sequential = r.value("sequential", 0.0);
      into->pipelined = r.value("pipelined", 0.0);
      into->big_ms = r.value("big_ms", 0.0);
      return true;
    }
    return false;
  }
};

// The bare side: a web view with one script message handler with reply that answers at once,
// without a key check, admission, argument parsing or dispatch.
struct BareView {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  Recorder recorder;
  // Called from on_message, as is ready. Both must be set before open(), because calling an empty
  // std::function throws.
  std::function<void()> finished;
  std::function<void()> ready;

  // Tells the two kinds of message apart by type: the page sends timed calls as strings and phase
  // reports as objects with a "report" property. Both get the same answer.
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer data) {
    auto* self = static_cast<BareView*>(data);
    JSCContext* context = jsc_value_get_context(value);
    if (jsc_value_is_object(value)) {
      JSCValue* kind = jsc_value_object_get_property(value, "report");
      char* text = jsc_value_to_string(kind);
      Json r = Json::parse(text, nullptr, false);
      g_free(text);
      g_object_unref(kind);
      if (r.value("phase", "") == "ready") self->ready();
      else if (self->recorder.report(r)) self->finished();
    } else {
      // Reading the message is the least any handler does.
      self->recorder.arrival();
      // The converted text is a fresh allocation that belongs to this handler, so it is freed even
      // though nothing reads it.
      g_free(jsc_value_to_string(value));
    }
    // The answer is JSON text, which the page's call() turns into a null value with JSON.parse.
    JSCValue* answer = jsc_value_new_string(context, "null");
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
  }

  // The handler and its signal are in place before the HTML loads, because the page posts its
  // ready report as soon as its script runs. The name "bare" has to agree in the registration, the
  // signal detail and the script.
  void open() {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "bare", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::bare", G_CALLBACK(on_message), this);
    view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
    // The view holds its own reference to the content manager, so the local one can go.
    g_object_unref(content);
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    std::string html = "<!doctype html><script>" + bench_script() + R"JS(
      const ch = window.webkit.messageHandlers.bare;
      // The same transport as the layer's page API: one string out, one string back.
      const call = (args) => ch.postMessage('k'.repeat(32) + 'j"noop"' + JSON.stringify(args)).then(JSON.parse);
      const report = (r) => ch.postMessage({report: JSON.stringify(r)});
      window.startBench = () => runBench(call, report);
      report({phase: 'ready'});
    )JS" + "</script>";
    webkit_web_view_load_html(view, html.c_str(), "http://localhost/");
  }
  // Valid only after the page reported ready, since that script defines startBench. The outcome
  // comes back through the 'done' report, not through this call.
  void start() {
    webkit_web_view_evaluate_javascript(view, "startBench()", -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
};

// Allocates the encoder's upper bound, then shrinks to the real length, which the encoder writes
// back into size.
std::vector<uint8_t> compress(const std::string& text) {
  size_t size = BrotliEncoderMaxCompressedSize(text.size());
  std::vector<uint8_t> out(size);
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                        reinterpret_cast<const uint8_t*>(text.data()), &size, out.data());
  out.resize(size);
  return out;
}

void print(const char* name, const Summary& f) {
  std::printf("%-6s p50 %.3f ms  p99 %.3f ms  sequential %.0f calls/s  pipelined %.0f calls/s  1 MiB argument %.1f ms\n",
              name, f.p50, f.p99, f.sequential, f.pipelined, f.big_ms);
}

}  // namespace

int main() {
  // Website data of this run stays in a temporary directory.
  std::string dir = (std::filesystem::temp_directory_path() / "lx-ipc-bench.XXXXXX").string();
  // mkdtemp replaces the X characters in the string's own buffer, so dir holds the real path
  // afterwards.
  if (!mkdtemp(dir.data())) return 2;
  // Set before anything starts GTK or WebKit, as GLib remembers these directories after first
  // looking them up.
  setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);

  // The page reports ready only after its 'start' listener is registered; otherwise the event
  // could be emitted with nobody listening.
  std::string page = "<!doctype html><script>" + bench_script() + R"JS(
    const shell = window.__LX_SHELL__;
    const call = (args) => shell.core.invoke('noop', args);
    const report = (r) => shell.core.invoke('report', r);
    shell.event.listen('start', () => runBench(call, report)).then(() => report({phase: 'ready'}));
  )JS" + "</script>";
  // The asset table gets a span over these bytes, so the vector must outlive the app; being
  // declared earlier, it is destroyed later.
  std::vector<uint8_t> stored = compress(page);

  lx::webapp::BuiltinContext context;
  context.configuration.names = {"lumox-asset", "__LX_SHELL__", "__lx_ipc", "lumox://menu-event"};
  context.configuration.identifier = "example.lumox.bench.ipc";
  context.assets = std::make_unique<lx::webapp::EmbeddedAssetTable>(
      std::vector<lx::webapp::EmbeddedAssetTable::Entry>{{"/index.html", std::span<const uint8_t>(stored)}});
  // Both commands are granted to the window label "main", which must match the label set in setup
  // below.
  for (const char* cmd : {"noop", "report"}) {
    lx::webapp::CommandGrant grant;
    grant.window_globs.push_back(lx::webapp::LabelGlob::compile("main").value());
    context.permission_authority.grants.allowed[cmd].push_back(std::move(grant));
  }

  // Sized up front and never grown, because the recorders keep raw pointers to the elements.
  std::vector<Figures> layer(kRounds), bare(kRounds);
  Recorder layer_recorder;
  BareView bare_view;
  int ready = 0, step = 0;
  // Filled in setup before the bare view opens. next_step needs both pages ready, so it can't run
  // while this is empty.
  std::optional<AppHandle> app_handle;
  // Even steps run the bare side, odd steps the layer; each runs alone.
  auto next_step = [&] {
    // With three rounds, steps 0 to 5 alternate bare and layer, and the call at step 6 ends the
    // app.
    if (step == 2 * kRounds) {
      (void)app_handle->exit(0);
      return;
    }
    // Read before step is incremented, so both sides of a pair share an index: steps 4 and 5 both
    // give round 2.
    int round = step / 2;
    if (step++ % 2 == 0) {
      bare_view.recorder = Recorder{false, {}, &bare[size_t(round)]};
      bare_view.start();
    } else {
      layer_recorder = Recorder{false, {}, &layer[size_t(round)]};
      (void)app_handle->emit("start", nullptr);
    }
  };
  auto maybe_start = [&] {
    // Whichever page is ready second starts the run. The equality test means a further ready
    // report wouldn't start it again.
    if (++ready == 2) next_step();
  };
  bare_view.ready = maybe_start;
  bare_view.finished = next_step;

  lx::webapp::Builder builder;
  builder
      .invoke_handler([&](Invoke& call) {
        if (call.command == "noop") {
          layer_recorder.arrival();
          call.resolve(nullptr);
          return true;
        }
        if (call.command != "report") return false;
        const Json& r = *call.body.json();
        // Answered before the report is acted on, because next_step may start the other side or
        // exit the app.
        call.resolve(nullptr);
        if (r.value("phase", "") == "ready") maybe_start();
        else if (layer_recorder.report(r)) next_step();
        return true;
      })
      .setup([&](AppHandle& app) -> lx::Status {
        app_handle = app;
        lx::webapp::WindowConfig c;
        c.label = "main";
        c.url = {lx::webapp::WindowUrl::Kind::Asset, "index.html"};
        c.inner_size = {400, 300};
        auto w = app.build_window(c);
        if (!w) return w.take_error();
        bare_view.open();
        return lx::ok_status();
      });
  auto app = builder.build(std::move(context));
  if (!app) {
    std::fprintf(stderr, "ipc bench: %s\n", app.error().c_str());
    return 1;
  }
  // Blocks until next_step asks for the exit. The temporary directory is removed before the result
  // is looked at, so a failed run leaves none behind either.
  auto code = app->run();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  if (!code) {
    std::fprintf(stderr, "ipc bench: %s\n", code.error().c_str());
    return 1;
  }
  if (*code != 0) return *code;

  std::printf("page-call round trip: %d sequential calls timed after %d warm-up calls; median of %d rounds\n", kTimed,
              kWarmup, kRounds);
  Summary l = summarise(layer), b = summarise(bare);
  print("layer", l);
  print("bare", b);
  // The floor avoids a division by zero when the bare side recorded no gaps. For example, 0.220 ms
  // against 0.200 ms prints 1.100.
  double ratio = l.p50 / std::max(1e-9, b.p50);
  std::printf("layer/bare p50 ratio %.3f (target at most 1.10)\n", ratio);
  return 0;
}
