/*
 * Routes each MainWindow control event through a constant table of control-to-command bindings. A
 * control not in the table is passed on as a possible got-file event, with the event argument as
 * the path.
 */
#include "app/main_window.h"

#include "app/commands.h"
#include "app/process_state.h"
#include "app/promotion.h"
#include "app/main_window_controls.h"
#include "cloud/cloud_settings.h"
#include "platform/code_page.h"
#include "qxtxt/build_config.h"
#include "update/update_check.h"

namespace app {

using namespace main_window;

void OnMainWindowCreated(toolkit::Toolkit& toolkit) {
  ProcessState& process = Process();
  process.version = build_config::kVersion;
  process.appKey = "qxtxt";
  // A version of 12, for example, gives the title 穹溪文本处理工具 V12, converted to code page 936.
  toolkit.WriteControlText(MainWindow, platform::Utf8ToCp936("穹溪文本处理工具 V") + text::Decimal(process.version));
  cloud::QXInit("10001", "", process.version, process.appKey,
                cloud::ServerUrlOfHost(build_config::kServiceHost));
  update::CheckForUpdate(toolkit, kWindow);
  // FillPromotion dereferences cloud::RemoteConfig, which StartProcess creates before the window
  // exists.
  FillPromotion(toolkit);
  RegisterFileDrops(toolkit);
}

void HandleMainWindowEvent(toolkit::Toolkit& toolkit, toolkit::ControlId control, std::string_view argument) {
  struct Binding {
    toolkit::ControlId control;
    void (*command)(toolkit::Toolkit&);
  };
  static constexpr Binding kCommands[] = {
      {按钮4, StartExtraction},     {按钮9, StartMerge},          {按钮5, RunExtractionSample},
      {按钮8, RunMergeSample},      {按钮3, ClearExtractInput},   {按钮1, ClearExtractOutput},
      {按钮2, CopyExtractOutput},   {按钮6, ClearMergeInput1},    {按钮7, ClearMergeInput2},
      {按钮11, ClearMergeOutput},   {按钮10, CopyMergeOutput},    {编辑框_提取_输入, ClearExtractStatus},
      {透明标签10, OpenPromotion},  {透明标签11, OpenPromotion},
  };
  for (const Binding& binding : kCommands) {
    // The first match wins. Each control appears once, and both link labels share OpenPromotion.
    if (binding.control == control) return binding.command(toolkit);
  }
  LoadDroppedFileFor(toolkit, control, argument);
}

}  // namespace app
