/*
 * Helpers the jobs share: the done text, switching a list of controls on or off, and appending a
 * field behind the current separator.
 */
#include "app/jobs/job_support.h"

#include "platform/code_page.h"

namespace jobs {

const text::Text& DoneText() {
  static const text::Text done = platform::Utf8ToCp936("处理完成");
  return done;
}

void SetControlsEnabled(toolkit::Toolkit& toolkit, std::initializer_list<toolkit::ControlId> controls,
                        bool enabled) {
  for (auto control : controls) toolkit.SetControlEnabled(control, enabled);
}

void SeparatedAppender::Append(std::string_view field) {
  // The separator is read again for every field, so an edit made mid-run applies from the next
  // field.
  piece_ = toolkit_.ReadControlTextAgain(separator_box_, separator_);
  piece_.append(field);
  toolkit_.AppendEditText(output_, piece_);
}

}  // namespace jobs
