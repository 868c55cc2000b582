/*
 * Shared machinery of the text jobs: RunJob brackets a job's work by disabling and re-enabling its
 * controls and writing the final status, FindColumnBoxes resolves the ten column check boxes once
 * per job, and OutputLine's End and Grow manage the buffer where one output line is gathered
 * before its single append.
 */
#include "jobs/job_support.h"

#include <algorithm>
#include <new>

#include "platform/code_page.h"

namespace jobs {

const text::Text& DoneText() {
  static const text::Text done = platform::Utf8ToCp936("处理完成");
  return done;
}

const text::Text& OutOfMemoryText() {
  static const text::Text out_of_memory = platform::Utf8ToCp936("内存不足，未能处理完");
  return out_of_memory;
}

void RunJob(toolkit::Toolkit& toolkit, const JobControls& controls, const std::function<void()>& work) {
  SetControlsEnabled(toolkit, controls.own, false);
  toolkit.WriteControlText(controls.output, "");
  toolkit.WriteControlText(controls.status, "");
  bool done = true;
  try {
    work();
  } catch (const std::bad_alloc&) {
    done = false;
  }
  if (!done) toolkit.WriteControlText(controls.output, "");
  SetControlsEnabled(toolkit, controls.own, true);
  toolkit.WriteControlText(controls.status, done ? DoneText() : OutOfMemoryText());
}

ColumnBoxes FindColumnBoxes(toolkit::Toolkit& toolkit, toolkit::WindowId window, int first_tag) {
  ColumnBoxes boxes;
  for (size_t n = 0; n < kColumns; ++n) {
    boxes[n] = toolkit.FindControlByTag(window, first_tag + int(n)).control;
  }
  return boxes;
}

void SetControlsEnabled(toolkit::Toolkit& toolkit, std::initializer_list<toolkit::ControlId> controls,
                        bool enabled) {
  for (auto control : controls) toolkit.SetControlEnabled(control, enabled);
}

void OutputLine::End() {
  Put(text::kLineEnd);
  toolkit_.AppendEditText(output_, std::string_view(line_.get(), used_));
  // The buffer and its room are kept for the next line; only the fill is reset.
  used_ = 0;
}

void OutputLine::Grow(size_t more) {
  // Doubling keeps growth rare, and the extra 256 covers the first call, where room_ is 0: used 0
  // and more 5 give 261 bytes.
  const size_t room = std::max(2 * room_, used_ + more + 256);
  auto line = std::make_unique_for_overwrite<char[]>(room);
  if (used_ > 0) std::memcpy(line.get(), line_.get(), used_);
  line_ = std::move(line);
  room_ = room;
}

}  // namespace jobs
