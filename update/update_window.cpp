#include "update/update_window.h"

#include <cctype>
#include <optional>

#include "app/windows/update_window_controls.h"
#include "platform/code_page.h"
#include "platform/digest.h"
#include "platform/executable.h"
#include "platform/file_operations.h"
#include "platform/files.h"
#include "platform/process.h"
#include "update/download.h"
#include "update/program_swap.h"
#include "update/update_check.h"

namespace update {

namespace {

bool HasExpectedDigest(const std::string& path, const text::Text& expected) {
  if (expected.empty()) return true;
  const std::optional<std::string> bytes = platform::ReadWholeFile(path);
  text::Text wanted = expected;
  for (char& c : wanted) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return bytes && platform::Sha256Hex(*bytes) == wanted;
}

bool DownloadAndSwap(toolkit::Toolkit& toolkit, const UpdateOffer& offer) {
  const std::string program = platform::ExecutablePath();
  const std::string download = TemporaryFileName(platform::ExecutableDirectory());
  if (!DownloadToFile(toolkit, platform::Cp936ToUtf8(offer.downloadUrl), download, update_window::进度条1, true)) {
    return false;
  }
  if (!HasExpectedDigest(download, offer.sha256)) {
    platform::RemoveFile(download);
    return false;
  }
  return SwapInProgram(download, program, platform::Now());
}

}  // namespace

void OnUpdateWindowCreated(toolkit::Toolkit& toolkit) {
  toolkit.WriteControlText(update_window::编辑框1, PendingUpdate().updateLog);
  toolkit.StartWorkerThread([&toolkit] { RunUpdate(toolkit); });
}

void OnUpdateWindowDestroyed() { platform::EndProcess(0); }

bool InstallUpdate(toolkit::Toolkit& toolkit) {
  const UpdateOffer offer = PendingUpdate();
  if (DownloadAndSwap(toolkit, offer)) return true;
  toolkit.OpenUrl(offer.downloadUrl);
  return false;
}

void RunUpdate(toolkit::Toolkit& toolkit) {
  if (InstallUpdate(toolkit)) platform::EndProcess(0);
}

}  // namespace update
