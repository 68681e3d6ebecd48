// The installer download behind the update commands, without the web view: the page's bytes go
// into one file under the temporary directory, and install starts that file.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "main/download_slot.h"
#include "sys/result.h"

namespace lumox {

inline constexpr std::string_view kUpdateProgressEvent = "lumox://update-progress";

// TMPDIR (or /tmp when unset or empty) joined with "lumox-update".
std::string update_directory();

// The file name kept from what the page sent: after the last "/" or "\", only ASCII letters,
// digits, ".", "_" and "-", without dots at either end, 1 to 128 bytes, ending (in any case)
// with .exe, .msi, .appimage or .deb.
lx::Result<std::string> installer_file_name(std::string_view filename);

// Whole percent of the announced total, halves away from zero, at most 100; -1 without a total.
int32_t update_percent(uint64_t received, uint64_t total);

// The progress event's payload, compact, members in the order received, total, percent.
std::string update_progress_payload(uint64_t received, uint64_t total, int32_t percent);

// Told after each chunk, once the slot is unlocked.
using ProgressSink = std::function<void(uint64_t received, uint64_t total, int32_t percent)>;

// Creates the directory and an empty file and puts the new download in the slot; gives its path.
lx::Result<std::string> begin_update(DownloadSlot& slot, std::string_view filename, uint64_t total);

// Decodes one base64 chunk and appends it to the download's file; gives the new byte count.
lx::Result<uint64_t> append_update_chunk(DownloadSlot& slot, std::string_view data, const ProgressSink& progress);

// Checks the finished download and starts its installer (not waited for); gives its path.
lx::Result<std::string> start_installer(DownloadSlot& slot);

}  // namespace lumox
