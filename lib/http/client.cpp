#include "http/client.h"

#include "http/curl_library.h"

#include <algorithm>
#include <mutex>

#include "sys/env.h"

namespace lx::http {

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr auto kPollSlice = std::chrono::milliseconds(100);

// A handle exists only once libcurl is loaded.
struct EasyDeleter {
  void operator()(CURL* h) const { loaded_curl().easy_cleanup(h); }
};
struct MultiDeleter {
  void operator()(CURLM* h) const { loaded_curl().multi_cleanup(h); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { loaded_curl().slist_free_all(l); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;
using MultiPtr = std::unique_ptr<CURLM, MultiDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

bool append(SlistPtr& list, const std::string& line) {
  curl_slist* next = loaded_curl().slist_append(list.get(), line.c_str());
  if (!next) return false;
  (void)list.release();
  list.reset(next);
  return true;
}

// What one request's callbacks record.
struct Transfer {
  size_t max_body = 0;
  int attempts = 0;  // times libcurl was about to send the request

  std::optional<SteadyClock::time_point> sent_at;
  std::optional<SteadyClock::time_point> head_at;
  long line_status = 0;  // status of the head being read (1xx heads are skipped)
  long status = 0;
  std::string body;
  bool body_too_big = false;

  bool wants_body() const { return status >= 200 && status <= 299; }
};

// When a reused connection closes before any reply, libcurl sends the request again on a new
// one; a one-time ticket must never be sent twice, so a second attempt ends the transfer.
int on_prereq(void* data, char*, char*, int, int) {
  auto* t = static_cast<Transfer*>(data);
  if (++t->attempts > 1) return CURL_PREREQFUNC_ABORT;
  t->sent_at = SteadyClock::now();
  return CURL_PREREQFUNC_OK;
}

size_t on_header(char* buf, size_t size, size_t count, void* data) {
  auto* t = static_cast<Transfer*>(data);
  size_t n = size * count;
  std::string_view line(buf, n);
  if (line.substr(0, 5) == "HTTP/") {
    size_t sp = line.find(' ');
    long code = 0;
    for (size_t i = sp == std::string_view::npos ? line.size() : sp + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
      code = code * 10 + (line[i] - '0');
    t->line_status = code;
  } else if ((line == "\r\n" || line == "\n") && t->line_status >= 200 && !t->head_at) {
    t->status = t->line_status;
    t->head_at = SteadyClock::now();
  }
  return n;
}

size_t on_body(char* buf, size_t size, size_t count, void* data) {
  auto* t = static_cast<Transfer*>(data);
  size_t n = size * count;
  if (!t->wants_body()) return CURL_WRITEFUNC_ERROR;  // not read: stop here
  if (t->body.size() + n > t->max_body) {
    t->body_too_big = true;
    return CURL_WRITEFUNC_ERROR;
  }
  t->body.append(buf, n);
  return n;
}

std::string curl_text(CURLcode code, const char* detail) {
  std::string text = loaded_curl().easy_strerror(code);
  if (detail && *detail) text += std::string(": ") + detail;
  return text;
}

std::string limit_text(const char* what, std::chrono::milliseconds limit) {
  return std::string(what) + " took longer than " + std::to_string(limit.count()) + " ms";
}

}  // namespace

CaSettings ca_settings_from_environment() {
  CaSettings ca;
  if (auto f = sys::env_raw("SSL_CERT_FILE"); f && !f->empty()) ca.ca_file = *f;
  if (auto d = sys::env_raw("SSL_CERT_DIR"); d && !d->empty()) ca.ca_dir = *d;
  return ca;
}

ProxySettings proxy_settings_from_environment() {
  // libcurl passes over an empty proxy variable, but not an empty no_proxy.
  auto first = [](std::initializer_list<const char*> names, bool skip_empty) {
    for (const char* name : names)
      if (auto v = sys::env_raw(name); v && !(skip_empty && v->empty())) return *v;
    return std::string();
  };
  return ProxySettings{first({"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}, true),
                       first({"no_proxy", "NO_PROXY"}, false)};
}

bool is_valid_header_value(std::string_view value) {
  for (char ch : value) {
    auto c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  }
  return true;
}

bool is_valid_header_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

struct Client::State {
  ClientOptions options;
  std::optional<std::string> unusable;  // every request fails with this text
  EasyPtr easy;
  MultiPtr multi;
  SlistPtr connect_to;
  char error_buffer[CURL_ERROR_SIZE] = {};

  // Makes the libcurl handles on first use.
  Status prepare();

  // The settings every request shares; re-applied after each reset of the handle.
  CURLcode apply_common() {
    CURL* h = easy.get();
    CURLcode rc = CURLE_OK;
    auto set = [&](CURLoption opt, auto value) {
      if (rc == CURLE_OK) rc = loaded_curl().easy_setopt(h, opt, value);
    };
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_VERBOSE, 0L);
    set(CURLOPT_ERRORBUFFER, error_buffer);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    // Connections are kept for the client's next request (the ticket call right after the
    // refresh saves a TCP and TLS setup); on_prereq keeps any request from being sent twice.
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (options.connect_limit) set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_limit->count()));
    if (options.total_limit) set(CURLOPT_TIMEOUT_MS, static_cast<long>(options.total_limit->count()));
    if (options.user_agent) set(CURLOPT_USERAGENT, options.user_agent->c_str());
    if (options.ca.ca_file) set(CURLOPT_CAINFO, options.ca.ca_file->c_str());
    if (options.ca.ca_dir) set(CURLOPT_CAPATH, options.ca.ca_dir->c_str());
    if (options.proxy) {
      // Set, even when empty, libcurl looks at no proxy variable.
      set(CURLOPT_PROXY, options.proxy->proxy.c_str());
      set(CURLOPT_NOPROXY, options.proxy->no_proxy.c_str());
    }
    if (connect_to) set(CURLOPT_CONNECT_TO, connect_to.get());
    set(CURLOPT_PREREQFUNCTION, &on_prereq);
    set(CURLOPT_HEADERFUNCTION, &on_header);
    set(CURLOPT_WRITEFUNCTION, &on_body);
    return rc;
  }
};

Client::Client(std::unique_ptr<State> state) : state_(std::move(state)) {}
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

const ClientOptions& Client::options() const { return state_->options; }

// libcurl (and with it OpenSSL, its configuration and trusted roots) is loaded and set up on the
// first request: a start-up that finds nothing to ask the platform never pays for it.
Result<Client> Client::make(const ClientOptions& options) {
  if (options.user_agent && !is_valid_header_value(*options.user_agent)) return Error{"invalid User-Agent value"};
  auto state = std::make_unique<State>();
  state->options = options;
  return Client(std::move(state));
}

Status Client::State::prepare() {
  if (easy) return ok_status();
  auto lib = curl_library();
  if (!lib) return lib.take_error();
  EasyPtr e((*lib)->easy_init());
  MultiPtr m((*lib)->multi_init());
  if (!e || !m) return Error{"the HTTP client could not be created"};
  SlistPtr list;
  for (const auto& entry : options.connect_to)
    if (!append(list, entry)) return Error{"out of memory"};
  easy = std::move(e);
  multi = std::move(m);
  connect_to = std::move(list);
  if (CURLcode rc = apply_common(); rc != CURLE_OK) {
    easy.reset();
    return Error{curl_text(rc, nullptr)};
  }
  return ok_status();
}

Client Client::unusable(std::string reason) {
  auto state = std::make_unique<State>();
  state->unusable = std::move(reason);
  return Client(std::move(state));
}

Result<Reply> Client::post(std::string_view url, std::string_view body, std::string_view content_type,
                           const std::vector<Header>& headers) {
  State& s = *state_;
  if (s.unusable) return Error{*s.unusable};
  if (auto ready = s.prepare(); !ready) return ready.take_error();

  SlistPtr header_list;
  bool listed = append(header_list, "Content-Type: " + std::string(content_type)) &&
                append(header_list, "Expect:");  // no 100-continue round trip for larger bodies
  for (const auto& h : headers) {
    if (!is_valid_header_name(h.name)) return Error{"invalid header name"};
    if (!is_valid_header_value(h.value))
      return Error{h.sensitive ? "invalid header value" : "invalid value for header " + h.name};
    // "Name;" is how libcurl sends a header with an empty value.
    listed = listed && append(header_list, h.value.empty() ? h.name + ";" : h.name + ": " + h.value);
  }
  if (!listed || !is_valid_header_value(content_type)) return Error{"the request could not be built"};

  const CurlLibrary& curl = loaded_curl();
  CURL* h = s.easy.get();
  curl.easy_reset(h);
  s.error_buffer[0] = '\0';
  Transfer t;
  t.max_body = s.options.max_body_bytes;
  std::string url_text(url);
  CURLcode rc = s.apply_common();
  auto set = [&](CURLoption opt, auto value) {
    if (rc == CURLE_OK) rc = curl.easy_setopt(h, opt, value);
  };
  set(CURLOPT_URL, url_text.c_str());
  set(CURLOPT_POST, 1L);
  set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  set(CURLOPT_COPYPOSTFIELDS, body.data());
  set(CURLOPT_HTTPHEADER, header_list.get());
  set(CURLOPT_PREREQDATA, &t);
  set(CURLOPT_HEADERDATA, &t);
  set(CURLOPT_WRITEDATA, &t);
  if (rc != CURLE_OK) return Error{curl_text(rc, s.error_buffer)};

  if (CURLMcode mc = curl.multi_add_handle(s.multi.get(), h); mc != CURLM_OK) return Error{curl.multi_strerror(mc)};
  struct Detach {
    const CurlLibrary& curl;
    CURLM* m;
    CURL* e;
    ~Detach() { curl.multi_remove_handle(m, e); }
  } detach{curl, s.multi.get(), h};

  const auto& o = s.options;
  std::optional<CURLcode> finished;
  std::optional<std::string> cut_off;  // our own limit ran out
  for (;;) {
    int running = 0;
    if (CURLMcode mc = curl.multi_perform(s.multi.get(), &running); mc != CURLM_OK) return Error{curl.multi_strerror(mc)};
    int queued = 0;
    while (CURLMsg* m = curl.multi_info_read(s.multi.get(), &queued))
      if (m->msg == CURLMSG_DONE && m->easy_handle == h) finished = m->data.result;
    if (finished) break;
    if (t.head_at && !t.wants_body()) break;  // the body of a failure status is not read

    auto now = SteadyClock::now();
    std::optional<SteadyClock::time_point> deadline;
    const char* phase = nullptr;
    std::chrono::milliseconds limit{0};
    if (!t.head_at && t.sent_at && o.head_limit) {
      deadline = *t.sent_at + *o.head_limit, phase = "waiting for the reply", limit = *o.head_limit;
    } else if (t.head_at && o.body_limit) {
      deadline = *t.head_at + *o.body_limit, phase = "reading the reply body", limit = *o.body_limit;
    }
    if (deadline && now >= *deadline) {
      cut_off = limit_text(phase, limit);
      break;
    }
    auto slice = kPollSlice;
    if (deadline)
      slice = std::min(slice, std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - now) + std::chrono::milliseconds(1));
    curl.multi_poll(s.multi.get(), nullptr, 0, static_cast<int>(slice.count()), nullptr);
  }

  if (!t.head_at) {
    if (cut_off) return Error{*cut_off};
    if (t.attempts > 1) return Error{"the connection closed before the reply; the request is not sent again"};
    if (!finished || *finished == CURLE_OK) return Error{"the reply had no status line"};
    return Error{curl_text(*finished, s.error_buffer)};
  }
  Reply reply;
  reply.status = t.status;
  if (!t.wants_body()) return reply;
  if (cut_off) {
    reply.body_error = *cut_off;
  } else if (t.body_too_big) {
    reply.body_error = "the reply body is larger than " + std::to_string(t.max_body) + " bytes";
  } else if (finished && *finished != CURLE_OK) {
    reply.body_error = curl_text(*finished, s.error_buffer);
  }
  if (!reply.body_error) reply.body = std::move(t.body);
  return reply;
}

}  // namespace lx::http
