// The toolkit of the batch front end: the in-memory main window, with the
// input boxes handed over to the job and the job's output box streamed out.
//
// The jobs run through it unchanged, so they produce exactly what the window
// would show. Three departures from the window: the first two keep memory
// near the size of the input, the third the time a line takes:
//  - An input box's text is handed over to the job when the job reads it:
//    the first read of a box given by HandOver moves the text out (shared,
//    as it was given) and leaves the box empty, instead of keeping a second
//    copy. The jobs read each input box exactly once.
//  - Whatever is written or appended to the output box goes to a StreamedBox
//    (which keeps it only until it is written out); reading that box gives
//    the empty text.
//  - What a job reads again for every line (the ticks of a row of check
//    boxes, a radio button, a separator) is read once: nothing but the job
//    changes a control here while it runs, and no job ticks a box, selects
//    a button or writes a separator.
// Every other control behaves as in InMemoryToolkit.
//
// Threads: as InMemoryToolkit; HandOver before the job starts, and the
// output box from one thread at a time (the job's).
#pragma once

#include <utility>
#include <vector>

#include "toolkit/in_memory_toolkit.h"
#include "batch/streamed_box.h"

namespace batch {

class BatchToolkit : public toolkit::InMemoryToolkit {
 public:
  // `output` must outlive the toolkit.
  BatchToolkit(toolkit::ControlId output_box, StreamedBox& output);

  // Gives the multi-line box `box` the text `text` for the job's first read
  // of the box. `text` has CR LF line ends already (WithCrLfLineEnds), as
  // the box would hold it.
  void HandOver(toolkit::ControlId box, toolkit::SharedText text);

  text::Text ReadControlText(toolkit::ControlId control) override;
  toolkit::SharedText ReadControlTextShared(toolkit::ControlId control) override;
  void WriteControlText(toolkit::ControlId control, std::string_view text) override;
  void AppendEditText(toolkit::ControlId control, std::string_view text) override;
  const text::Text& ReadControlTextAgain(toolkit::ControlId control, toolkit::ControlTextCopy& copy) override;
  uint32_t ReadTicks(std::span<const toolkit::ControlId> controls) override;
  bool IsTicked(toolkit::ControlId control) override;
  void SetTicked(toolkit::ControlId control, bool ticked) override;

 private:
  struct HandedOver {
    toolkit::ControlId box;
    toolkit::SharedText text;
  };

  [[gnu::noinline]] const text::Text& ReadControlTextFirst(toolkit::ControlId control,
                                                           toolkit::ControlTextCopy& copy);
  [[gnu::noinline]] uint32_t ReadTicksFirst(std::span<const toolkit::ControlId> controls);
  [[gnu::noinline]] bool IsTickedFirst(toolkit::ControlId control);

  struct TicksRead {
    std::span<const toolkit::ControlId> row;  // a job passes each row as the same span every time
    uint32_t ticks;
  };

  const toolkit::ControlId output_box_;
  StreamedBox& output_;
  std::vector<HandedOver> inputs_;
  std::vector<TicksRead> ticks_read_;
  std::vector<std::pair<toolkit::ControlId, bool>> ticked_read_;
};

}  // namespace batch
