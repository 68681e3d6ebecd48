/*
 * Loads libcurl with dlopen, fills a static table of its functions through dlsym and runs
 * curl_global_init. curl_library() does this inside one call_once and keeps the outcome, a failure
 * included, so a failed load is not tried again. loaded_curl() makes no such check and reads a
 * plain pointer that load() sets as its last step, so it needs an earlier curl_library() call that
 * succeeded.
 */
#include "http/curl_library.h"

#include <dlfcn.h>

#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

namespace lx::http {

namespace {

constexpr const char* kSoname = "libcurl.so.4";

const CurlLibrary* loaded = nullptr;

Result<const CurlLibrary*> load() {
  // Never closed: OpenSSL and libcurl keep process-wide state until exit.
  void* handle = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror() clears its message when read, so one call has to serve both the test and the text.
    const char* why = dlerror();
    return Error{std::string("libcurl could not be loaded: ") + (why ? why : kSoname)};
  }
  static CurlLibrary table;
  std::string missing;
  auto bind = [&](auto& slot, const char* name) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(handle, name));
    if (!slot && missing.empty()) missing = name;
  };
  bind(table.global_init, "curl_global_init");
  bind(table.easy_init, "curl_easy_init");
  bind(table.easy_cleanup, "curl_easy_cleanup");
  bind(table.easy_reset, "curl_easy_reset");
  bind(table.easy_setopt, "curl_easy_setopt");
  bind(table.easy_strerror, "curl_easy_strerror");
  bind(table.multi_init, "curl_multi_init");
  bind(table.multi_cleanup, "curl_multi_cleanup");
  bind(table.multi_add_handle, "curl_multi_add_handle");
  bind(table.multi_remove_handle, "curl_multi_remove_handle");
  bind(table.multi_perform, "curl_multi_perform");
  bind(table.multi_info_read, "curl_multi_info_read");
  bind(table.multi_poll, "curl_multi_poll");
  bind(table.multi_strerror, "curl_multi_strerror");
  bind(table.slist_append, "curl_slist_append");
  bind(table.slist_free_all, "curl_slist_free_all");
  if (!missing.empty()) return Error{std::string("libcurl has no ") + missing};
  // Has to follow the check for missing names: this call and its error text both go through table
  // slots.
  if (CURLcode code = table.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
    return Error{table.easy_strerror(code)};
  loaded = &table;
  return loaded;
}

}  // namespace

Result<const CurlLibrary*> curl_library() {
  static std::once_flag once;
  static std::optional<Result<const CurlLibrary*>> result;
  std::call_once(once, [] { result.emplace(load()); });
  return *result;
}

const CurlLibrary& loaded_curl() { return *loaded; }

}  // namespace lx::http
