/*
 * Holds the process-wide ProcessState in a function-local static and pairs its setup with the exit
 * routine that resets it.
 */
#include "app/process_state.h"

#include <memory>

#include "cloud/cloud_settings.h"
#include "cloud/remote_config.h"
#include "platform/process.h"
#include "update/update_check.h"

namespace app {

ProcessState& Process() {
  static ProcessState state;
  return state;
}

void StartProcess() {
  Process() = ProcessState{};
  cloud::RemoteConfig() = std::make_unique<cloud::CloudObject>();
  platform::RegisterExitRoutine(ReleaseProcessState);
}

void ReleaseProcessState() {
  // Assigning a fresh ProcessState empties appKey and promotionUrl and sets version to 0; the
  // static itself lives on.
  Process() = ProcessState{};
  cloud::RemoteConfig().reset();
  cloud::ReleaseSettings();
  update::ReleasePendingUpdate();
}

}  // namespace app
