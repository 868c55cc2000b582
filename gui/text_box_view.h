// The widget of a multi-line edit box: shows a text of any size at once.
//
// The control model stays the truth and the view keeps no copy of the text:
// it keeps an index of where the lines start (BoxText) and, when it
// paints, reads from the model only the bytes of the lines in view, and of a
// very long line only the part in view. Learning a text of 175 MB takes a
// few tenths of a second, done in slices of a few milliseconds so the event
// loop stays free; appended output is learnt as it grows.
//
// It does what users do with an edit box: typing (and input-method text),
// Return, Backspace, Delete, caret keys with and without Shift, selecting
// with the mouse, select all, copy, cut, paste, text and file drops, both
// scroll bars, no wrapping. Every edit goes into the model at once
// (ControlModel::SpliceFromView), so a read from any thread sees it.
//
// Characters sit on a grid of half-width cells: a single-byte character
// takes one cell and a double-byte character two, so a byte's column is its
// offset in its line, as a code page 936 edit box shows text.
//
// Threads: user-interface thread only. Failure: an edit made while a
// program replaced the text is dropped (the program's write wins).
#pragma once

#include <QAbstractScrollArea>
#include <QGlyphRun>
#include <QMimeData>
#include <QRawFont>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/box_text.h"

namespace gui {

class TextBoxView : public QAbstractScrollArea {
 public:
  TextBoxView(toolkit::ControlModel& model, toolkit::ControlId control, QWidget* parent);

  // Whether files dropped now are taken, and where their paths go (one path
  // as it is; several each followed by CR LF; file system encoding).
  std::function<bool()> accepts_files = [] { return false; };
  std::function<void(std::string_view)> files_dropped = [](std::string_view) {};
  // After every user edit.
  std::function<void()> edited = [] {};
  // Runs work away from the user-interface thread: a large paste converts
  // there. Nothing that work touches may outlive what runs it.
  std::function<void(std::function<void()>)> run_in_background = [](std::function<void()> work) { work(); };
  // A box the user can read, select and copy, but not change.
  bool read_only = false;

  // The model's text changed: learn it in slices from the event loop.
  void Follow();
  // Learns what the model holds beyond the index now, however long it takes.
  void CatchUpNow() { CatchUp(-1); }
  // Whether the view shows the model's whole text.
  bool CaughtUp() const { return caught_up_ && !slice_scheduled_; }

  size_t LineCount() const { return text_.LineCount(); }
  size_t FirstLineInView() const;
  size_t Caret() const { return caret_; }
  // The selected bytes' range, [first, second).
  std::pair<size_t, size_t> Selection() const;
  // The whole text as the platform's lines (LF line ends).
  QString PlainText();
  // While a large paste or copy converts, the box takes no other edit.
  bool TakesEdits() const { return !read_only && isEnabled() && !pasting_ && copies_converting_ == 0; }

  void SelectAll();
  void Copy();
  void Cut();
  void Paste();
  // Replaces the selection as typing would.
  void InsertText(const QString& text);
  void MoveCaretTo(size_t offset, bool keep_anchor = false);

 protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Learns the model's text for about `budget_ms` (all of it when negative).
  void CatchUp(qint64 budget_ms);
  void CatchUpSlice();
  size_t OffsetAt(QPoint point) const;

  void Replace(size_t from, size_t to, std::string_view bytes);
  void ReplaceSelection(std::string_view bytes) { Replace(Selection().first, Selection().second, bytes); }
  bool HandleCommandKey(QKeyEvent* event);
  bool HandleMoveKey(QKeyEvent* event);
  bool TakesDrop(const QMimeData* data) const;
  void PasteLarge(const QString& text);
  void PasteLanded(size_t from, size_t length);
  void CopyInBackground(std::shared_ptr<const std::string> taken);
  void CopyLanded(uint64_t number, const std::optional<QString>& text, bool converted_in_background);

  void TakeFontMetrics();
  void UpdateScrollBars();
  void EnsureCaretVisible();
  int RowsInView() const;
  QRect CaretRect() const;
  qreal XOf(size_t column) const;  // of a column in a line, in the viewport
  void PaintLine(QPainter& painter, size_t line, int top);
  QGlyphRun GlyphsOnCells(std::string_view bytes, QPointF origin) const;

  toolkit::BoxText text_;  // the model's text as far as learnt, and its lines
  bool caught_up_ = false;
  bool slice_scheduled_ = false;
  bool reveal_caret_ = false;  // once caught up: a large paste ends past what was indexed
  bool pasting_ = false;       // a large paste converts in the background
  uint64_t copies_made_ = 0, newest_copy_on_clipboard_ = 0;
  int copies_converting_ = 0;  // large copies on their way to the clipboard
  bool paste_after_copy_ = false;
  size_t caret_ = 0, anchor_ = 0;
  size_t wanted_column_ = 0;  // kept across lines by Up and Down
  QRawFont raw_font_;
  qreal cell_width_ = 1;
  int line_height_ = 1, ascent_ = 0;
};

}  // namespace gui
