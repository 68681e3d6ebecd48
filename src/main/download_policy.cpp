#include "main/download_policy.h"

#include <cstdio>

#include "main/download_files.h"
#include "main/trust_rules.h"
#include "url/url.h"

namespace lumox {

namespace {

using lx::webapp::DownloadRequest;

void log_line(const std::string& text) {
  std::string line = "download: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string page_for_log(const DownloadRequest& request) {
  return request.page_address.empty() ? "no page" : address_for_log(request.page_address);
}

bool admit(const DownloadRequest& request) {
  if (request.window_label &&
      download_trusted(request.page_address, request.page_local, request.address, request.address_local))
    return true;
  log_line("refused " + address_for_log(request.address) + " from " + page_for_log(request));
  return false;
}

lx::Result<std::string> destination(const DownloadRequest& request, std::string_view suggested_name) {
  auto path = create_fresh_download(download_directory(), clean_download_name(suggested_name));
  if (!path) {
    log_line("cancelled " + address_for_log(request.address) + ": " + path.error());
    return path;
  }
  log_line("saving " + address_for_log(request.address) + " from " + page_for_log(request) + " as " + *path);
  return path;
}

}  // namespace

std::string address_for_log(std::string_view address) {
  auto parsed = lx::url::parse(address);
  if (!parsed) return "(an address that does not parse)";
  if (parsed->scheme == "data") return "data:";
  lx::url::Url shown = std::move(parsed.value());
  shown.username.clear();
  shown.password.clear();
  shown.query.reset();
  shown.fragment.reset();
  if (shown.scheme == "blob" && shown.opaque_path && !shown.path.empty()) {
    // A blob's path is its creator's origin and an id.
    shown.path.front() = address_for_log(shown.path.front());
  }
  return shown.href();
}

lx::webapp::DownloadPolicy shell_download_policy() { return {admit, destination}; }

}  // namespace lumox
