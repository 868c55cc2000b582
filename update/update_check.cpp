/*
 * Fetches the service's configuration and compares its version with ours. When it is newer, the
 * offer is stored in a function-local static that the update window reads, and then that window
 * runs modally. CheckForUpdate ends the process after any offer.
 */
#include "update/update_check.h"

#include "update/update_window_controls.h"
#include "cloud/cloud_settings.h"
#include "cloud/remote_config.h"
#include "platform/code_page.h"
#include "platform/executable.h"
#include "platform/file_system.h"
#include "platform/process.h"

namespace update {

namespace {

// Versions closer than this count as equal: 2.0 against 1.99999999 differs by 1e-8, so no update
// is offered.
constexpr double kNewerBy = 0.0000001;

}  // namespace

UpdateOffer& PendingUpdate() {
  static UpdateOffer offer;
  return offer;
}

void ReleasePendingUpdate() { PendingUpdate() = UpdateOffer{}; }

bool OfferUpdate(toolkit::Toolkit& toolkit, toolkit::WindowId owner) {
  // Done on every call, before the version check, whether or not an update follows.
  platform::RemoveFile(platform::ExecutablePath() + ".bak");
  cloud::RemoteConfig() = cloud::FetchRemoteConfig();
  cloud::CloudObject& config = *cloud::RemoteConfig();
  const double remote = config.GetNumber(cloud::ConfigKey(".ver"));
  // Written as a negation so that a NaN remote version makes the comparison false and the function
  // returns false.
  if (!(remote - static_cast<double>(cloud::Settings().version) > kNewerBy)) return false;

  toolkit.ShowMessageBox(platform::Utf8ToCp936("发现新版本，马上更新！"), platform::Utf8ToCp936("信息："));
  // With ".dweb" set, only the browser is used and PendingUpdate stays untouched.
  if (config.GetBool(cloud::ConfigKey(".dweb"))) {
    toolkit.OpenUrl(config.GetText(cloud::ConfigKey(".down")));
    return true;
  }
  UpdateOffer& offer = PendingUpdate();
  offer.downloadUrl = config.GetText(cloud::ConfigKey(".down"));
  offer.updateLog = config.GetText(cloud::ConfigKey(".upmsg"));
  offer.version = remote;
  offer.signature = config.GetText(cloud::ConfigKey(".sig"));
  // The offer has to be filled before this call, because the window's created event reads
  // PendingUpdate.
  toolkit.RunModalWindow(update_window::kWindow, owner);
  return true;
}

void CheckForUpdate(toolkit::Toolkit& toolkit, toolkit::WindowId owner) {
  if (OfferUpdate(toolkit, owner)) platform::EndProcess(0);
}

}  // namespace update
