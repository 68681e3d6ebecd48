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
      download_trusted(request.page_address, request.page_local, request.address, request.address_local) &&
      download_start_allowed(request.address, request.top_document, request.user_gesture,
                             request.admitted_without_gesture))
    return true;
  log_line("refused " + address_for_log(request.address) + " from " + page_for_log(request));
  return false;
}

lx::Result<std::string> destination(const DownloadRequest& request, std::string_view suggested_name) {
  auto path = prepare_download(download_directory(), clean_download_name(suggested_name));
  if (!path) log_line("cancelled " + address_for_log(request.address) + ": " + path.error());
  return path;
}

void finished(const DownloadRequest& request, const std::string& written) {
  auto path = finish_download(written);
  if (!path) {
    log_line("failed " + address_for_log(request.address) + " from " + page_for_log(request) + ": " + path.error());
    return;
  }
  log_line("saving " + address_for_log(request.address) + " from " + page_for_log(request) + " as " + *path);
}

void failed(const DownloadRequest& request, const std::string& written, std::string_view reason) {
  discard_download(written);
  log_line("failed " + address_for_log(request.address) + " from " + page_for_log(request) + ": " +
           (reason.empty() ? std::string("no reason given") : std::string(reason)));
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

lx::webapp::DownloadPolicy shell_download_policy() { return {admit, destination, finished, failed}; }

}  // namespace lumox
