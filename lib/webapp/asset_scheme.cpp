// The embedded-asset URI scheme: <asset scheme>://localhost/<path> serves the built-in assets.
#include <libsoup/soup.h>

#include <string>
#include <vector>

#include "webapp/app_state.h"

namespace lx::webapp {
namespace detail {

namespace {

// Matches the end of the path, case-sensitively: "/app.mjs" is text/javascript, but "/LOGO.PNG"
// falls through to application/octet-stream. Responses carry nosniff, so a new kind of script or
// style sheet needs a row here before pages can use it.
std::string_view mime_type_of(std::string_view path) {
  struct Type {
    std::string_view ext, mime;
  };
  static constexpr Type kTypes[] = {
      {".html", "text/html"},        {".htm", "text/html"},       {".js", "text/javascript"},
      {".mjs", "text/javascript"},   {".css", "text/css"},        {".json", "application/json"},
      {".svg", "image/svg+xml"},     {".png", "image/png"},       {".ico", "image/x-icon"},
      {".jpg", "image/jpeg"},        {".webp", "image/webp"},     {".woff2", "font/woff2"},
      {".txt", "text/plain"},        {".wasm", "application/wasm"},
  };
  for (const auto& t : kTypes)
    if (path.size() >= t.ext.size() && path.substr(path.size() - t.ext.size()) == t.ext) return t.mime;
  return "application/octet-stream";
}

void finish(WebKitURISchemeRequest* request, const std::vector<uint8_t>& body, std::string_view mime, guint status,
            const char* reason, const std::optional<std::string>& csp) {
  // g_bytes_new copies the body, so the stream can be read after the caller's vector is gone.
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  gobj::GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  gint64 length = static_cast<gint64>(g_bytes_get_size(bytes));
  // The stream holds its own reference to the bytes, so ours can be dropped once the length is
  // known.
  g_bytes_unref(bytes);
  gobj::GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), length));
  std::string content_type(mime);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  webkit_uri_scheme_response_set_status(response.get(), status, reason);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  // The policy goes with HTML documents only; scripts, images and the 404 body are sent without
  // it.
  if (csp && mime == "text/html") soup_message_headers_append(headers, "Content-Security-Policy", csp->c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void not_found(WebKitURISchemeRequest* request) {
  static constexpr std::string_view kBody = "Not Found";
  finish(request, std::vector<uint8_t>(kBody.begin(), kBody.end()), "text/plain", 404, "Not Found", std::nullopt);
}

// Only the one host, so every asset page has the same origin.
bool host_is_localhost(const char* uri) {
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return false;
  const char* host = g_uri_get_host(parsed);
  // A URI can parse without having a host, so null is tested first. Host names ignore case, so
  // LOCALHOST is accepted too. `host` belongs to `parsed` and must not be used after the unref.
  bool ok = host && g_ascii_strcasecmp(host, "localhost") == 0;
  g_uri_unref(parsed);
  return ok;
}

}  // namespace

void serve_asset(WebKitURISchemeRequest* request, gpointer) {
  auto app = current_app();
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  if (!app || !app->context.assets || !raw_path || !host_is_localhost(webkit_uri_scheme_request_get_uri(request)))
    return not_found(request);
  // Assets are looked up by their decoded path: "/a%20b.js" finds "/a b.js". A malformed escape
  // gives null and so a 404.
  gobj::GCharPtr decoded(g_uri_unescape_string(raw_path, nullptr));
  if (!decoded) return not_found(request);
  std::string path = decoded.get();
  // The empty path has to be replaced before front() is called on it below.
  if (path.empty() || path == "/") path = "/index.html";
  if (path.front() != '/') path.insert(path.begin(), '/');
  auto bytes = app->context.assets->get(path);
  if (!bytes) return not_found(request);
  finish(request, *bytes, mime_type_of(path), 200, "OK", app->context.configuration.content_security_policy);
}

}  // namespace detail
}  // namespace lx::webapp
