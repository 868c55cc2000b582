// The widget of a multi-line edit box: shows a text of any size at once.
//
// The editing is the shared box editor's (toolkit::BoxEditor: caret,
// selection, edits, clipboard, learning the model's text in slices); this
// widget paints what the editor holds, scrolls, and turns Qt's input events
// into the editor's calls: typing (and input-method text), Return,
// Backspace, Delete, the move keys with and without Shift, selecting with
// the mouse, select all, copy, cut, paste (keys and context menu), text and
// file drops, both scroll bars, no wrapping. It keeps no copy of the text:
// a paint reads from the model only the bytes of the lines in view, and of
// a very long line only the part in view.
//
// Characters sit on a grid of half-width cells: a single-byte character
// takes one cell and a double-byte character two, so a byte's column is its
// offset in its line, as a code page 936 edit box shows text.
//
// Threads: user-interface thread only. Failure: as the editor's.
#pragma once

#include <QAbstractScrollArea>
#include <QGlyphRun>
#include <QMimeData>
#include <QRawFont>
#include <string>
#include <string_view>

#include "toolkit/box_editor.h"

namespace gui {

class TextBoxView : public QAbstractScrollArea, private toolkit::BoxSurface {
 public:
  TextBoxView(toolkit::ControlModel& model, toolkit::ControlId control, QWidget* parent);

  toolkit::BoxEditor& Editor() { return editor_; }

  size_t LineCount() const { return editor_.Text().LineCount(); }
  size_t FirstLineInView() const;
  // The whole text as the platform's lines (LF line ends).
  QString PlainText();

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
  // The editor's surface.
  void Redraw() override;
  void UpdateScrollRanges() override;
  void ScrollToStart() override;
  void EnsureCaretVisible() override;
  size_t RowsInView() const override;
  bool Enabled() const override { return isEnabled(); }
  void LearnSoon() override;
  void PutOnClipboard(const std::u16string& text) override;
  std::u16string ClipboardText() override;
  std::function<void(std::function<void()>)> PostToWindowThread() override;

  size_t OffsetAt(QPoint point) const;
  bool HandleCommandKey(QKeyEvent* event);
  bool HandleMoveKey(QKeyEvent* event);
  bool TakesDrop(const QMimeData* data) const;

  void TakeFontMetrics();
  QRect CaretRect() const;
  qreal XOf(size_t column) const;  // of a column in a line, in the viewport
  void PaintLine(QPainter& painter, size_t line, int top);
  QGlyphRun GlyphsOnCells(std::string_view bytes, QPointF origin) const;

  toolkit::BoxEditor editor_;
  QRawFont raw_font_;
  qreal cell_width_ = 1;
  int line_height_ = 1, ascent_ = 0;
};

}  // namespace gui
