/*
 * Overrides of InMemoryToolkit that send each call by control id: the output box goes to the
 * StreamedBox, boxes given by HandOver are emptied on their first read, and tick reads are
 * answered from small vectors searched in order. SetTicked clears both tick lists, so they hold
 * only while nothing ticks a box after the first read.
 */
#include "batch/batch_toolkit.h"

#include <utility>

#include "app/tool_windows.h"

namespace batch {

BatchToolkit::BatchToolkit(toolkit::ControlId output_box, StreamedBox& output)
    : InMemoryToolkit(app::ToolWindows()), output_box_(output_box), output_(output) {}

void BatchToolkit::HandOver(toolkit::ControlId box, toolkit::SharedText text) {
  inputs_.push_back({box, std::move(text)});
}

text::Text BatchToolkit::ReadControlText(toolkit::ControlId control) {
  if (control == output_box_) return {};
  for (HandedOver& input : inputs_) {
    // std::exchange leaves a default SharedText in the entry, so a second read of this box
    // converts that value and never falls through to InMemoryToolkit.
    if (input.box == control) return std::exchange(input.text, {}).ToText();
  }
  return InMemoryToolkit::ReadControlText(control);
}

toolkit::SharedText BatchToolkit::ReadControlTextShared(toolkit::ControlId control) {
  for (HandedOver& input : inputs_) {
    if (input.box == control) return std::exchange(input.text, {});
  }
  // Handed-over boxes are checked first so the shared text moves out without a ToText conversion;
  // any other control, the output box too, is wrapped from ReadControlText.
  return toolkit::SharedText(ReadControlText(control));
}

void BatchToolkit::WriteControlText(toolkit::ControlId control, std::string_view text) {
  // The in-memory control is never written, which is why ReadControlText answers this box with
  // empty text.
  if (control == output_box_) return output_.Replace(text);
  InMemoryToolkit::WriteControlText(control, text);
}

void BatchToolkit::AppendEditText(toolkit::ControlId control, std::string_view text) {
  if (control == output_box_) return output_.Append(text);
  InMemoryToolkit::AppendEditText(control, text);
}

// Both are called for every line: the first read is kept out of line, so
// that what every other line runs is a compare and a return.
const text::Text& BatchToolkit::ReadControlTextAgain(toolkit::ControlId control, toolkit::ControlTextCopy& copy) {
  // A nonzero version for the same control marks a copy already filled; version 0 or another
  // control is passed on to InMemoryToolkit::ReadControlTextAgain.
  if (copy.control == control && copy.version != 0) return copy.text;
  return ReadControlTextFirst(control, copy);
}

const text::Text& BatchToolkit::ReadControlTextFirst(toolkit::ControlId control, toolkit::ControlTextCopy& copy) {
  return InMemoryToolkit::ReadControlTextAgain(control, copy);
}

uint32_t BatchToolkit::ReadTicks(std::span<const toolkit::ControlId> controls) {
  for (const TicksRead& read : ticks_read_) {
    // Rows match by the span's address and length, not its contents, so the same ids passed from
    // another array miss and are read and added again.
    if (read.row.data() == controls.data() && read.row.size() == controls.size()) return read.ticks;
  }
  return ReadTicksFirst(controls);
}

uint32_t BatchToolkit::ReadTicksFirst(std::span<const toolkit::ControlId> controls) {
  ticks_read_.push_back({controls, InMemoryToolkit::ReadTicks(controls)});
  return ticks_read_.back().ticks;
}

bool BatchToolkit::IsTicked(toolkit::ControlId control) {
  for (const auto& [read, ticked] : ticked_read_) {
    if (read == control) return ticked;
  }
  return IsTickedFirst(control);
}

// Setting the controls before a job (or anything else) forgets what was read.
void BatchToolkit::SetTicked(toolkit::ControlId control, bool ticked) {
  ticks_read_.clear();
  ticked_read_.clear();
  InMemoryToolkit::SetTicked(control, ticked);
}

bool BatchToolkit::IsTickedFirst(toolkit::ControlId control) {
  // Entries only grow until the next SetTicked, and lookups scan them in order.
  ticked_read_.emplace_back(control, InMemoryToolkit::IsTicked(control));
  return ticked_read_.back().second;
}

}  // namespace batch
