/*
 * Drives the update window. Its created handler shows the log and starts a worker that downloads,
 * verifies and swaps in the new program. Its destroyed handler ends the process through the swap
 * lock. InstallUpdate works on a copy of PendingUpdate and falls back to the browser whenever
 * DownloadAndSwap fails.
 */
#include "update/update_window.h"

#include <optional>

#include "update/update_window_controls.h"
#include "cloud/cloud_settings.h"
#include "platform/code_page.h"
#include "platform/executable.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/process.h"
#include "update/download.h"
#include "update/program_swap.h"
#include "update/release_signature.h"
#include "update/update_check.h"

namespace update {

namespace {

// The temporary file made empty at once: a folder the program cannot write
// in (a program installed by the system) fails here, before any download.
bool CanWrite(const std::string& path) {
  int error = 0;
  std::optional<platform::OutputFile> file = platform::OutputFile::Create(path, &error);
  // The empty file is left in place, so the name TemporaryFileName chose stays taken until the
  // download writes it.
  return file && file->Close(&error);
}

bool IsSignedDownload(const std::string& path, const UpdateOffer& offer, std::string_view releaseKey) {
  // The whole program is read so that its SHA-256 can go into the signed statement; a file that
  // cannot be read counts as unsigned.
  const std::optional<std::string> program = platform::ReadWholeFile(path);
  return program && IsSignedRelease(releaseKey, cloud::Settings().appKey, offer.version, *program, offer.signature);
}

bool DownloadAndSwap(toolkit::Toolkit& toolkit, const UpdateOffer& offer, std::string_view releaseKey) {
  // A build without a release key starts no download at all.
  if (releaseKey.empty()) return false;
  const std::string program = platform::ExecutablePath();
  const std::string download = TemporaryFileName(platform::ExecutableDirectory());
  if (!CanWrite(download)) return false;
  // The stored address is code page 936 text and is converted to UTF-8 for the download. The
  // signature is checked only once the whole file is on disk.
  if (!DownloadToFile(toolkit, platform::Cp936ToUtf8(offer.downloadUrl), download, update_window::进度条1, true) ||
      !IsSignedDownload(download, offer, releaseKey)) {
    platform::RemoveFile(download);
    return false;
  }
  // On failure SwapInProgram removes the download itself.
  return SwapInProgram(download, program, platform::Now());
}

}  // namespace

void OnUpdateWindowCreated(toolkit::Toolkit& toolkit) {
  toolkit.WriteControlText(update_window::编辑框1, PendingUpdate().updateLog);
  toolkit.StartWorkerThread([&toolkit] { RunUpdate(toolkit); });
}

void OnUpdateWindowDestroyed() { EndProcessAfterSwap(0); }

bool InstallUpdate(toolkit::Toolkit& toolkit, std::string_view releaseKey) {
  // Taken as a copy, so the worker's values stay fixed even if PendingUpdate is released
  // meanwhile.
  const UpdateOffer offer = PendingUpdate();
  if (DownloadAndSwap(toolkit, offer, releaseKey)) return true;
  // The stored code page 936 text goes to OpenUrl unconverted, unlike the UTF-8 text given to
  // DownloadToFile.
  toolkit.OpenUrl(offer.downloadUrl);
  return false;
}

void RunUpdate(toolkit::Toolkit& toolkit) {
  // On failure the worker just returns and the window stays open.
  if (InstallUpdate(toolkit)) platform::EndProcess(0);
}

}  // namespace update
