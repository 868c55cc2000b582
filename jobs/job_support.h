// What the two text jobs share.
//
// Threads: any thread; an OutputLine belongs to the thread that makes it.
// Texts are code page 936. Failure: only running out of memory, which
// RunJob turns into the job's status.
#pragma once

#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "text/text.h"
#include "toolkit/toolkit.h"

namespace jobs {

// The highest column a job can read: a line is split only this far, since
// nothing beyond it changes the output.
inline constexpr size_t kColumns = 10;

// The check boxes of the ten columns in `window`, tagged `first_tag` to
// first_tag + 9 (a tag no control carries gives a control that is never
// ticked). The
// window's controls never change, so a job looks them up once, not for every
// line; it still reads their ticks for every line (Toolkit::ReadTicks: bit
// n - 1 for column n).
using ColumnBoxes = std::array<toolkit::ControlId, kColumns>;
ColumnBoxes FindColumnBoxes(toolkit::Toolkit& toolkit, toolkit::WindowId window, int first_tag);

// "处理完成", written into a job's status label when it ends.
const text::Text& DoneText();
// "内存不足，未能处理完", written instead when memory ran out on the way.
const text::Text& OutOfMemoryText();

void SetControlsEnabled(toolkit::Toolkit& toolkit, std::initializer_list<toolkit::ControlId> controls,
                        bool enabled);

// The controls a job works with on its page.
struct JobControls {
  std::initializer_list<toolkit::ControlId> own;  // disabled while it runs
  toolkit::ControlId output;
  toolkit::ControlId status;
};

// Runs `work` as a job of the page: its own controls disabled and its output
// box and status label emptied first; its controls enabled again and its
// status "处理完成" at the end. When memory runs out on the way
// (std::bad_alloc), the output box is emptied again, which gives back what
// the output took and leaves no half result, and the status says
// "内存不足，未能处理完"; the controls are enabled again as usual and the
// input boxes keep their texts, so the window goes on as after any job.
void RunJob(toolkit::Toolkit& toolkit, const JobControls& controls, const std::function<void()>& work);

// The first fields of a line, as text::SplitInto gives them: no more than
// `wanted` (at most kColumns). A job splits a line only as far as the
// highest column it writes (ColumnsWanted): whether a column beyond it
// exists changes nothing, and a column below it is found as a full split
// finds it.
struct Fields {
  std::array<std::string_view, kColumns> at;
  size_t count = 0;
  void Split(std::string_view line, std::string_view separator, size_t wanted) {
    count = text::SplitInto(line, separator, std::span(at).first(wanted));
  }
};

// The highest column whose bit is set in `ticked` (ReadTicks), 0 for none.
inline size_t ColumnsWanted(uint32_t ticked) { return size_t(std::bit_width(ticked)); }

// One line of a job's output, gathered as the job goes and appended to the
// output box in one step when it ends: a line costs one append, however many
// fields it has, and the box ends up holding what appending piece by piece
// would give. AddSeparated puts the new separator in front of the field,
// read from its box for every such field.
class OutputLine {
 public:
  OutputLine(toolkit::Toolkit& toolkit, toolkit::ControlId output, toolkit::ControlId separator_box)
      : toolkit_(toolkit), output_(output), separator_box_(separator_box) {}

  void Add(std::string_view piece) { Put(piece); }
  void AddSeparated(std::string_view field) {
    Put(toolkit_.ReadControlTextAgain(separator_box_, separator_));
    Put(field);
  }
  // Ends the line with CR LF and appends it.
  void End();

 private:
  // Fields are short: up to 16 bytes they are copied here by two
  // overlapping moves instead of a call to memcpy, several times a line.
  void Put(std::string_view bytes) {
    if (bytes.size() > room_ - used_) Grow(bytes.size());
    char* to = line_.get() + used_;
    const char* from = bytes.data();
    const size_t size = bytes.size();
    if (size >= 8 && size <= 16) {
      Move<uint64_t>(to, from);
      Move<uint64_t>(to + size - 8, from + size - 8);
    } else if (size >= 4 && size < 8) {
      Move<uint32_t>(to, from);
      Move<uint32_t>(to + size - 4, from + size - 4);
    } else if (size > 0 && size < 4) {
      to[0] = from[0];
      to[size / 2] = from[size / 2];
      to[size - 1] = from[size - 1];
    } else if (size > 16) {
      std::memcpy(to, from, size);
    }
    used_ += size;
  }
  template <typename Word>
  static void Move(char* to, const char* from) {
    Word word;
    std::memcpy(&word, from, sizeof word);
    std::memcpy(to, &word, sizeof word);
  }
  void Grow(size_t more);

  toolkit::Toolkit& toolkit_;
  const toolkit::ControlId output_, separator_box_;
  toolkit::ControlTextCopy separator_;
  std::unique_ptr<char[]> line_;
  size_t used_ = 0, room_ = 0;
};

}  // namespace jobs
