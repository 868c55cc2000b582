/*
 * Reads the promotion and feedback values from the remote config object that StartProcess creates.
 * FillPromotion dereferences that object, so it must run after StartProcess and before
 * ReleaseProcessState resets it.
 */
#include "app/promotion.h"

#include "app/process_state.h"
#include "app/main_window_controls.h"
#include "cloud/remote_config.h"

namespace app {

using namespace main_window;

void FillPromotion(toolkit::Toolkit& toolkit) {
  cloud::CloudObject& config = *cloud::RemoteConfig();
  Process().promotionUrl = config.GetText(cloud::ConfigKey(".adurl"));
  toolkit.WriteControlText(透明标签11, config.GetText(cloud::ConfigKey(".adtxt")));
  // The same .adtxt value is read again, once for each page's link label.
  toolkit.WriteControlText(透明标签10, config.GetText(cloud::ConfigKey(".adtxt")));
  toolkit.SetBrowserAddress(超文本浏览框1, config.GetText(cloud::ConfigKey(".fb")));
}

void OpenPromotion(toolkit::Toolkit& toolkit) {
  if (!Process().promotionUrl.empty()) toolkit.OpenUrl(Process().promotionUrl);
}

}  // namespace app
