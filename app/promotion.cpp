#include "app/promotion.h"

#include "app/process_state.h"
#include "app/windows/main_window_controls.h"
#include "cloud/remote_config.h"
#include "update/update_check.h"

namespace app {

using namespace main_window;

void FillPromotion(toolkit::Toolkit& toolkit) {
  cloud::CloudObject& config = *cloud::RemoteConfig();
  Process().promotionUrl = config.GetText(update::ConfigKey(".adurl"));
  toolkit.WriteControlText(透明标签11, config.GetText(update::ConfigKey(".adtxt")));
  toolkit.WriteControlText(透明标签10, config.GetText(update::ConfigKey(".adtxt")));
  toolkit.SetBrowserAddress(超文本浏览框1, config.GetText(update::ConfigKey(".fb")));
}

void OpenPromotion(toolkit::Toolkit& toolkit) {
  if (!Process().promotionUrl.empty()) toolkit.OpenUrl(Process().promotionUrl);
}

}  // namespace app
