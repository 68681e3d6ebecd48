// Parses a fixed mix of 10,000 realistic URLs, made the same way on every run, and prints the
// time per URL and the share that failed; then the same for testing them against the shell's
// remote-origin patterns.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "url/pattern.h"
#include "url/url.h"

namespace {

// A small generator with a fixed seed, so the input mix needs no stored file. The state must never
// be zero, or every later draw would be zero.
struct Rng {
  uint64_t s = 0x9E3779B97F4A7C15ull;
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    // Returns bits 16 to 47 of the state.
    return static_cast<uint32_t>(s >> 16);
  }
  // n must be above zero. The slight bias of the remainder doesn't matter for choosing samples.
  uint32_t below(uint32_t n) { return next() % n; }
  template <class T, size_t N>
  const T& pick(const T (&a)[N]) {
    return a[below(N)];
  }
};

struct Input {
  std::string text;
  // Decides whether main parses the text against the base URL or alone.
  bool relative;
  // Points at a string literal; main groups the timings by its text.
  const char* kind;
};

const char* kHosts[] = {"app.lumox.example", "accounts.lumox.example", "www.example.com", "cdn.static.example.org",
                        "api.service.internal", "news.ycombinator.com", "en.wikipedia.org", "WWW.Example.COM",
                        "media-01.images.example.net", "localhost"};
const char* kIdnHosts[] = {"bücher.example", "münchen.de", "例え.テスト", "пример.испытание", "café.fr",
                           "straße.example", "xn--bcher-kva.example", "ñandú.com.ar"};
// The raw space, the non-ASCII letters and the dot segments make the parser encode and normalise
// paths instead of only copying them.
const char* kSegments[] = {"app", "task-league", "api", "v1", "users", "profile", "static", "js", "bundle.min.js",
                           "images", "logo%20large.png", "search", "a b", "docs", "..", ".", "index.html", "ünï"};
const char* kKeys[] = {"q", "page", "standalone", "sv", "lang", "utm_source", "id", "sort", "filter"};
const char* kValues[] = {"1", "0", "1.0.0.2", "en", "fa", "hello%20world", "a+b", "x y", "%E2%9C%93", "true"};
const char* kRelative[] = {"../settings", "./next?page=2", "/app/task-league", "?q=new", "#section-3",
                           "//cdn.static.example.org/lib.js", "profile/edit", "../../up/two", "..\\back\\slash",
                           "images/logo.png?v=3#top"};
// Parsed without a base, which is why the entry with no scheme belongs here and not among the
// relative ones.
const char* kBroken[] = {"https://exa mple.com/", "http://[::1/", "https://%zz.example/", "http://1.2.3.999/",
                         "https://:443/", "http://example.com:99999/", "noscheme/relative", "https://a^b.example/"};

std::string path(Rng& r) {
  std::string p;
  const uint32_t n = 1 + r.below(4);
  for (uint32_t i = 0; i < n; ++i) p += "/" + std::string(r.pick(kSegments));
  return p;
}

std::string query(Rng& r) {
  // About one URL in three has no query; the others get one to three pairs.
  if (r.below(3) == 0) return "";
  std::string q = "?";
  const uint32_t n = 1 + r.below(3);
  for (uint32_t i = 0; i < n; ++i) {
    if (i) q += "&";
    q += std::string(r.pick(kKeys)) + "=" + r.pick(kValues);
  }
  return q;
}

// All draws come from one generator, so adding, removing or reordering a draw changes every input
// after it and makes the figures incomparable with earlier ones.
std::vector<Input> make_inputs() {
  Rng r;
  std::vector<Input> out;
  out.reserve(10000);
  for (int i = 0; i < 10000; ++i) {
    // The thresholds below are cumulative percentages: about 50 https, 10 idn, 7 ipv4, 5 ipv6, 25
    // relative and 3 broken in every 100.
    const uint32_t k = r.below(100);
    if (k < 50) {
      out.push_back({"https://" + std::string(r.pick(kHosts)) + (r.below(8) == 0 ? ":8443" : "") + path(r) + query(r) +
                         (r.below(6) == 0 ? "#frag" : ""),
                     false, "https"});
    } else if (k < 60) {
      out.push_back({"https://" + std::string(r.pick(kIdnHosts)) + path(r) + query(r), false, "idn"});
    } else if (k < 67) {
      const char* forms[] = {"192.168.1.", "10.0.0.", "0x7f.0.0.", "127.1"};
      const std::string base = forms[r.below(4)];
      const std::string host = base.back() == '.' ? base + std::to_string(r.below(256)) : base;
      // Ports run from 1024 to 61023, so they never coincide with the default port of http.
      out.push_back({"http://" + host + ":" + std::to_string(1024 + r.below(60000)) + path(r), false, "ipv4"});
    } else if (k < 72) {
      const char* v6[] = {"[::1]", "[2001:db8::1]", "[2001:0DB8:0000:0000:0000:ff00:0042:8329]", "[::ffff:192.168.0.1]",
                          "[fe80::1:2:3:4]"};
      out.push_back({"http://" + std::string(r.pick(v6)) + path(r) + query(r), false, "ipv6"});
    } else if (k < 97) {
      out.push_back({r.pick(kRelative), true, "relative"});
    } else {
      out.push_back({r.pick(kBroken), false, "broken"});
    }
  }
  return out;
}

struct Timing {
  double best, median;
};

// Runs f repeatedly; the best round is the figure least disturbed by other work on the machine.
template <class F>
Timing ns_per_item(size_t items, int rounds, F&& f) {
  // Each round is one full pass of f over the items, divided by the item count. Both rounds and
  // items must be above zero: the lines below read the first and middle results.
  std::vector<double> per_item;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    f();
    const auto end = std::chrono::steady_clock::now();
    per_item.push_back(std::chrono::duration<double, std::nano>(end - start).count() / static_cast<double>(items));
  }
  std::sort(per_item.begin(), per_item.end());
  return {per_item.front(), per_item[per_item.size() / 2]};
}

}  // namespace

int main() {
  const std::vector<Input> inputs = make_inputs();
  auto base = lx::url::parse("https://app.lumox.example/app/task-league/board?standalone=1");
  if (!base) return 1;

  size_t failed = 0;
  // Gathers something from each successful parse so the compiler can't drop the work; it also
  // decides the exit code.
  size_t checksum = 0;
  const Timing parse_ns = ns_per_item(inputs.size(), 60, [&] {
    // Cleared in every round, so the printed share describes a single pass and not all 60.
    failed = 0;
    for (const auto& in : inputs) {
      auto url = in.relative ? lx::url::parse(in.text, &*base) : lx::url::parse(in.text);
      if (url) checksum += url->path.size();
      else ++failed;
    }
  });
  std::printf("url parse: %.0f ns per URL (median round %.0f) over %zu URLs, %.1f%% failed\n", parse_ns.best,
              parse_ns.median, inputs.size(), 100.0 * static_cast<double>(failed) / static_cast<double>(inputs.size()));

  for (const char* kind : {"https", "idn", "ipv4", "ipv6", "relative", "broken"}) {
    // Holds pointers into inputs, which is const and stays in place, so grouping copies no text.
    std::vector<const Input*> subset;
    for (const auto& in : inputs)
      if (std::string_view(in.kind) == kind) subset.push_back(&in);
    const Timing ns = ns_per_item(subset.size(), 60, [&] {
      for (const Input* in : subset) {
        auto url = in->relative ? lx::url::parse(in->text, &*base) : lx::url::parse(in->text);
        checksum += url ? 1 : 0;
      }
    });
    std::printf("  %-8s %5zu URLs  %6.0f ns per URL (median %.0f)\n", kind, subset.size(), ns.best, ns.median);
  }

  // Non-ASCII hosts seen for the first time pay for the IDNA conversion (the host parser remembers recent
  // ones per thread); every host here is new.
  std::vector<std::string> fresh;
  for (int i = 0; i < 2000; ++i) fresh.push_back("https://bücher-" + std::to_string(i) + ".example/a");
  size_t fresh_round = 0;
  // Four rounds of 500 hosts use up the 2000 exactly. More rounds would read past the end, and
  // going over a slice twice would measure remembered hosts.
  const Timing fresh_ns = ns_per_item(fresh.size() / 4, 4, [&] {
    // Round 2, for instance, reads entries 1000 to 1499. The literal 500 must stay equal to
    // fresh.size() / 4.
    for (size_t i = 0; i < fresh.size() / 4; ++i) checksum += lx::url::parse(fresh[fresh_round * 500 + i]) ? 1 : 0;
    ++fresh_round;
  });
  std::printf("  idn, host not seen before: %.0f ns per URL\n", fresh_ns.best);

  // Parsing is done ahead of the clock, so the next figure covers matching alone. URLs that failed
  // are left out, and the time is divided by the smaller count.
  std::vector<lx::url::Url> parsed;
  for (const auto& in : inputs) {
    auto url = in.relative ? lx::url::parse(in.text, &*base) : lx::url::parse(in.text);
    if (url) parsed.push_back(std::move(*url));
  }
  std::vector<lx::url::UrlPattern> patterns;
  for (const char* p : {"https://app.lumox.example", "https://accounts.lumox.example", "https://*.lumox.example"}) {
    auto compiled = lx::url::UrlPattern::create(p);
    if (!compiled) return 1;
    patterns.push_back(std::move(*compiled));
  }
  size_t matched = 0;
  const Timing test_ns = ns_per_item(parsed.size(), 60, [&] {
    // Also cleared per round. A URL that fits two patterns counts twice, so the total can exceed
    // the number of URLs.
    matched = 0;
    for (const auto& url : parsed)
      for (const auto& p : patterns) matched += p.test(url) ? 1 : 0;
  });
  // The time per URL covers its tests against all three patterns together.
  std::printf("pattern test: %.0f ns per URL (median %.0f) against 3 patterns, %zu matches\n", test_ns.best,
              test_ns.median, matched);
  // Zero would mean that no parse gave a result, so the run is reported as failed.
  return checksum == 0 ? 1 : 0;
}
