// libcurl, loaded by the first request instead of at every start: a start that asks the
// platform nothing, like either command-line mode without a record, never loads and relocates
// it and the dozen libraries it brings.
#pragma once
#include <curl/curl.h>

#include "sys/result.h"

namespace lx::http {

// The libcurl functions the client calls.
struct CurlLibrary {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL* easy);
  void (*easy_reset)(CURL* easy);
  CURLcode (*easy_setopt)(CURL* easy, CURLoption option, ...);
  const char* (*easy_strerror)(CURLcode code);
  CURLM* (*multi_init)();
  CURLMcode (*multi_cleanup)(CURLM* multi);
  CURLMcode (*multi_add_handle)(CURLM* multi, CURL* easy);
  CURLMcode (*multi_remove_handle)(CURLM* multi, CURL* easy);
  CURLMcode (*multi_perform)(CURLM* multi, int* running);
  CURLMsg* (*multi_info_read)(CURLM* multi, int* queued);
  CURLMcode (*multi_poll)(CURLM* multi, curl_waitfd extra[], unsigned int count, int timeout_ms, int* ready);
  const char* (*multi_strerror)(CURLMcode code);
  curl_slist* (*slist_append)(curl_slist* list, const char* line);
  void (*slist_free_all)(curl_slist* list);
};

// Loads libcurl and sets it up (curl_global_init) once per process; later calls give the same
// table, or the same error.
Result<const CurlLibrary*> curl_library();

// The loaded table, for code that holds a handle (so curl_library() succeeded before).
const CurlLibrary& loaded_curl();

}  // namespace lx::http
