// What a front end's multi-line box view knows of its box's text, without a
// copy of it: where the lines start (LineIndex), which of the model's texts
// that describes, and the byte arithmetic of code page 936 over it (where a
// character starts, the next and previous one, a column's offset).
//
// The control model stays the truth: BoxText learns a long text in pieces
// (Learn, within a time budget, so a view can keep its event loop free),
// reads only the bytes it is asked for, and hands the view's edits to the
// model (Splice), which refuses them when a program replaced the text since.
//
// Characters sit on a grid of half-width cells: a single-byte character takes
// one cell and a double-byte character two, so a byte's column is its offset
// in its line, as a code page 936 edit box shows text.
//
// Threads: one thread at a time (the view's); the model may be changed by
// any thread meanwhile. Reads that find a worker copying the model's text
// give nothing rather than wait, unless asked to wait.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/control_model.h"
#include "toolkit/line_index.h"

namespace toolkit {

// Of `bytes`, which start on a character or at a byte below 0x80, the
// character start at or just before `at`.
size_t CharStartIn(std::string_view bytes, size_t at);

// The characters of code page 936 bytes as UTF-16, one unit per character
// (control characters as spaces, undecodable ones as '?'), and the cell each
// starts at.
struct CellText {
  std::u16string units;
  std::vector<size_t> cells;  // cells[k]: the first cell of units[k]
};
CellText CharactersOnCells(std::string_view bytes);

// The bytes [from, to) of `control`'s text of `generation` in `model`;
// nothing when the model was replaced since, or when a worker copies it and
// `wait` is false. Any thread may call it (a view's worker reads with it).
std::optional<std::string> ReadGeneration(ControlModel& model, ControlId control, uint64_t generation,
                                          size_t from, size_t to, bool wait);

// What Learn did.
struct Learnt {
  bool replaced = false;  // the model's text was replaced: the index starts again
  bool grew = false;      // the index learnt new bytes
  bool appended = false;  // the model's text grew by appends since it was written
  bool caught_up = false; // the index describes the model's whole text
};

// A piece of a line as a view shows it: the bytes from the character start
// at or before the first column in view, and the column they start at.
struct LinePiece {
  size_t column;
  std::string bytes;
};

class BoxText {
 public:
  BoxText(ControlModel& model, ControlId control) : model_(model), control_(control) {}

  ControlModel& Model() const { return model_; }
  ControlId Control() const { return control_; }
  const LineIndex& Index() const { return index_; }
  // Marks the model's text the index describes (for ControlModel::SpliceFromView).
  uint64_t Generation() const { return generation_; }
  size_t Length() const { return index_.Length(); }
  size_t LineCount() const { return index_.LineCount(); }
  size_t LineOf(size_t offset) const { return index_.LineOf(offset); }
  size_t ColumnOf(size_t offset) const { return offset - index_.Start(index_.LineOf(offset)); }

  // Learns what the model holds beyond the index for about `budget` (until
  // caught up when negative).
  Learnt Learn(std::chrono::milliseconds budget);
  // Forgets the index from `offset` on, to learn it again from the model.
  void Forget(size_t offset) { index_.Truncate(offset); }

  // The model's bytes [from, to) of the text the index describes; nothing
  // when the model was replaced since, or when it is busy and `wait` is false.
  std::optional<std::string> Read(size_t from, size_t to, bool wait) const;
  // The part of `line` from `first_column` on, at most `columns` cells.
  std::optional<LinePiece> LineInView(size_t line, size_t first_column, size_t columns, bool wait) const;

  size_t CharStartAtOrBefore(size_t offset) const;
  size_t NextCharStart(size_t offset) const;
  size_t PreviousCharStart(size_t offset) const;
  // The character start nearest `column` of `line`, at most its end.
  size_t OffsetInLine(size_t line, size_t column) const;

  // A user edit: the bytes [from, to) replaced by `bytes` (CR LF line ends),
  // in the model and in the index. Gives false, changing nothing, when the
  // model refused it. A large edit is not indexed here: the index forgets
  // from `from` on and gives `true` in `relearn`, to learn it from the model.
  bool Splice(size_t from, size_t to, std::string_view bytes, bool* relearn);

 private:
  char ByteAt(size_t offset) const;

  ControlModel& model_;
  const ControlId control_;
  LineIndex index_;
  uint64_t generation_ = ~uint64_t{0};  // of the model's text the index describes
};

}  // namespace toolkit
