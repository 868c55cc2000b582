/*
 * Implements the edit box widget, which hands Qt's input to the BoxEditor and paints from the
 * editor's text. Key, mouse, input-method and drop events become editor calls such as Type, Move,
 * Click and MoveCaretTo. The editor calls back through the surface methods (Redraw,
 * UpdateScrollRanges, EnsureCaretVisible, LearnSoon, the clipboard and PostToWindowThread).
 * Painting walks the rows in view and asks the text for only the visible slice of each line. It
 * lays the glyphs on a fixed grid from cell_width_ and line_height_, which TakeFontMetrics must
 * set before any range or offset is worked out. The vertical scroll bar counts lines and the
 * horizontal one counts pixels.
 */
#include "gui/text_box_view.h"

#include <QClipboard>
#include <QFile>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <climits>

#include "gui/qt_text.h"
#include "platform/code_page.h"

namespace gui {
namespace {

// PaintLine uses this wait to retry, so a paint that found the text busy is redone a few
// milliseconds later instead of leaving its line blank.
constexpr int kRepaintAfterMs = 4;  // when a worker held the text during a paint
// LearnSoon waits this long before each slice.
constexpr int kSlicePauseMs = 1;    // lets paint and input events in between

// A drag counts as a file drag only when it carries URLs and every one is a local file. A mix of a
// local file and a web link is not a file drag, so it goes down the text path in TakesDrop and
// dropEvent.
bool IsFileDrag(const QMimeData* data) {
  if (!data->hasUrls()) return false;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return false;
  }
  return true;
}

// One path as it is; several each followed by CR LF, in UTF-8, as the
// tool's file functions take paths (QFile::encodeName gives UTF-8 on Linux,
// the only system this front end is built for).
std::string JoinedPaths(const QList<QUrl>& urls) {
  // A single path gets no line end, so the hook sees exactly one name. With two paths a and b the
  // result is a, CR LF, b, CR LF: every path, the last included, is followed by CR LF.
  if (urls.size() == 1) return QFile::encodeName(urls[0].toLocalFile()).toStdString();
  std::string joined;
  for (const QUrl& url : urls) joined += QFile::encodeName(url.toLocalFile()).toStdString() + "\r\n";
  return joined;
}

}  // namespace

TextBoxView::TextBoxView(toolkit::ControlModel& model, toolkit::ControlId control, QWidget* parent)
    : QAbstractScrollArea(parent), editor_(model, control, *this, toolkit::PlatformLines::kLf) {
  QFont cells;  // only the family is set: the size follows the window's
  cells.setFamilies({QStringLiteral("WenQuanYi Micro Hei Mono")});
  // The style hint lets Qt pick another monospace family when the named one is missing. The grid
  // still fits, because TakeFontMetrics measures the font that is actually in use.
  cells.setStyleHint(QFont::TypeWriter);
  setFont(cells);
  // Metrics are taken before anything else reads them, so that the default cell and line sizes of
  // 1 never reach the row, column and range arithmetic.
  TakeFontMetrics();
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setAcceptDrops(true);
  // With both bars always shown, the viewport's size does not change when the text grows past one
  // screen. RowsInView and the horizontal page step therefore stay put while editing.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  editor_.Follow();
}

void TextBoxView::changeEvent(QEvent* event) {
  // A font change, whether inherited from the window or set directly, changes the grid, so the
  // metrics are retaken.
  if (event->type() == QEvent::FontChange) TakeFontMetrics();
  QAbstractScrollArea::changeEvent(event);
}

void TextBoxView::TakeFontMetrics() {
  QFontMetrics metrics(font());
  raw_font_ = QRawFont::fromFont(font());
  // The cell width is the raw font's advance for the digit zero. When the font has no such glyph,
  // or its advance is under one pixel, the width comes from QFontMetrics instead.
  const QList<quint32> zero = raw_font_.glyphIndexesForString(QStringLiteral("0"));
  const QList<QPointF> advance = raw_font_.advancesForGlyphIndexes(zero);
  cell_width_ = advance.isEmpty() || advance[0].x() < 1 ? qreal(metrics.horizontalAdvance(QLatin1Char('0')))
                                                         : advance[0].x();
  // The line height is kept at least 1 because OffsetAt and RowsInView divide by it.
  line_height_ = std::max(1, metrics.lineSpacing());
  ascent_ = metrics.ascent();
  // One arrow click on the horizontal bar moves four cells, for example 32 pixels with 8-pixel
  // cells. The scroll ranges are then redone, since both depend on these sizes.
  horizontalScrollBar()->setSingleStep(int(cell_width_ * 4));
  UpdateScrollRanges();
}

// ---- the editor's surface ----

void TextBoxView::LearnSoon() {
  // The slice runs from the event loop rather than inside this call, and the widget is the timer's
  // context, so a pending slice is dropped if the widget is destroyed first.
  QTimer::singleShot(kSlicePauseMs, this, [this] { editor_.LearnSlice(); });
}

void TextBoxView::Redraw() { viewport()->update(); }

void TextBoxView::ScrollToStart() {
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
}

void TextBoxView::PutOnClipboard(const std::u16string& text) {
  QGuiApplication::clipboard()->setText(QStringOf(text));
}

std::u16string TextBoxView::ClipboardText() {
  return std::u16string(Utf16Of(QGuiApplication::clipboard()->text()));
}

std::function<void(std::function<void()>)> TextBoxView::PostToWindowThread() {
  // The returned function may be called from any thread. It queues the work to this widget's
  // thread and holds only a QPointer, which is checked again when the queued call runs, so work
  // that arrives after the widget is gone is skipped.
  return [self = QPointer<TextBoxView>(this)](std::function<void()> work) {
    QMetaObject::invokeMethod(
        self, [self, work = std::move(work)] {
          if (self) work();
        },
        Qt::QueuedConnection);
  };
}

size_t TextBoxView::OffsetAt(QPoint point) const {
  const toolkit::BoxText& text = editor_.Text();
  // The row is the first line in view plus y divided by the line height. Any point above the top
  // goes to the line before the view, and the result is clamped to the text's lines.
  long long line = (long long)FirstLineInView() + (point.y() < 0 ? -1 : point.y() / line_height_);
  line = std::clamp(line, 0LL, (long long)text.LineCount() - 1);
  // Adding one half makes a point in the right half of a cell land after that cell. With 8-pixel
  // cells and no scroll, x 13 gives 13/8 + 0.5 = 2.125, which is column 2. OffsetInLine then turns
  // the column into a byte offset.
  const qreal column = (point.x() + horizontalScrollBar()->value()) / cell_width_ + 0.5;
  return text.OffsetInLine(size_t(line), size_t(std::max<qreal>(0, column)));
}

// The vertical bar's value is a line number, not pixels, because UpdateScrollRanges sets its range
// in lines.
size_t TextBoxView::FirstLineInView() const { return size_t(verticalScrollBar()->value()); }

QString TextBoxView::PlainText() {
  // The editor catches up before the read. The whole text is then read from offset 0 to Length, a
  // Read that returns nothing gives an empty string, and the line ends become the platform's.
  editor_.CatchUpNow();
  const toolkit::BoxText& text = editor_.Text();
  return ToPlatformLines(text.Read(0, text.Length(), true).value_or(std::string()));
}

// ---- keys, mouse, drops ----

void TextBoxView::keyPressEvent(QKeyEvent* event) {
  // Command and move keys are tried first, so that standard sequences such as select all or
  // Shift+Home go through Qt's key bindings before the plain keys are looked at.
  if (HandleCommandKey(event) || HandleMoveKey(event)) return event->accept();
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return editor_.NewLine();
    case Qt::Key_Backspace:
      return editor_.Backspace();
    case Qt::Key_Delete:
      return editor_.Delete();
    default:
      break;
  }
  const QString typed = event->text();
  // A key is typed only when it carries text whose first character is a tab or a printable
  // character and neither Control nor Meta is held. Ctrl+B, for example, reaches the base class
  // instead of typing a B.
  const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
  if (!command && !typed.isEmpty() && (typed[0] == QLatin1Char('\t') || typed[0] >= QLatin1Char(' '))) {
    return editor_.Type(Utf16Of(typed));
  }
  QAbstractScrollArea::keyPressEvent(event);
}

bool TextBoxView::HandleCommandKey(QKeyEvent* event) {
  // Returns true when one of the four command bindings matched, so that keyPressEvent stops there.
  if (event->matches(QKeySequence::SelectAll)) editor_.SelectAll();
  else if (event->matches(QKeySequence::Copy)) editor_.Copy();
  else if (event->matches(QKeySequence::Cut)) editor_.Cut();
  else if (event->matches(QKeySequence::Paste)) editor_.Paste();
  else return false;
  return true;
}

bool TextBoxView::HandleMoveKey(QKeyEvent* event) {
  using toolkit::BoxKey;
  struct Move {
    QKeySequence::StandardKey move, select;
    BoxKey key;
  };
  static constexpr Move kMoves[] = {
      {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, BoxKey::kNextChar},
      {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, BoxKey::kPreviousChar},
      {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, BoxKey::kNextLine},
      {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, BoxKey::kPreviousLine},
      {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, BoxKey::kNextPage},
      {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, BoxKey::kPreviousPage},
      {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, BoxKey::kLineStart},
      {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, BoxKey::kLineEnd},
      {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, BoxKey::kTextStart},
      {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, BoxKey::kTextEnd},
  };
  // The first row whose plain or select binding matches wins. The select flag tells the editor to
  // extend the selection, so Shift+Right extends by one character while Right moves only the
  // caret.
  for (const Move& move : kMoves) {
    const bool select = event->matches(move.select);
    if (!select && !event->matches(move.move)) continue;
    editor_.Move(move.key, select);
    return true;
  }
  return false;
}

void TextBoxView::inputMethodEvent(QInputMethodEvent* event) {
  // Only committed text is typed and pre-edit text is not shown in the box. The event is accepted
  // either way.
  if (!event->commitString().isEmpty()) editor_.Type(Utf16Of(event->commitString()));
  event->accept();
}

QVariant TextBoxView::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return isEnabled();
    case Qt::ImCursorRectangle:
      // The input method places its candidate window by this rectangle, which tracks the caret.
      return CaretRect();
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

void TextBoxView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  // Only the left button places the caret. Whether Shift is held is passed on to the editor's
  // Click.
  editor_.Click(OffsetAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void TextBoxView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return QAbstractScrollArea::mouseMoveEvent(event);
  // While the left button is held, the caret follows the pointer with the select flag set.
  editor_.MoveCaretTo(OffsetAt(event->position().toPoint()), true);
}

void TextBoxView::focusInEvent(QFocusEvent* event) {
  // The caret is drawn only while the box has focus, so gaining or losing focus repaints to show
  // or hide it.
  viewport()->update();
  QAbstractScrollArea::focusInEvent(event);
}

void TextBoxView::focusOutEvent(QFocusEvent* event) {
  viewport()->update();
  QAbstractScrollArea::focusOutEvent(event);
}

void TextBoxView::contextMenuEvent(QContextMenuEvent* event) {
  // Equal selection ends mean nothing is selected. Cut needs a selection and an enabled box, copy
  // needs only a selection, paste needs only an enabled box, and select all is always offered.
  const bool selected = editor_.Selection().first != editor_.Selection().second;
  QMenu menu(this);
  menu.addAction(QStringLiteral("剪切(&T)"), this, [this] { editor_.Cut(); })->setEnabled(selected && isEnabled());
  menu.addAction(QStringLiteral("复制(&C)"), this, [this] { editor_.Copy(); })->setEnabled(selected);
  menu.addAction(QStringLiteral("粘贴(&P)"), this, [this] { editor_.Paste(); })->setEnabled(isEnabled());
  menu.addSeparator();
  menu.addAction(QStringLiteral("全选(&A)"), this, [this] { editor_.SelectAll(); });
  menu.exec(event->globalPos());
}

bool TextBoxView::TakesDrop(const QMimeData* data) const {
  // A file drag is judged only by the files hook, whatever the edit state. Any other drag needs an
  // editable box and plain text.
  return IsFileDrag(data) ? editor_.hooks.accepts_files() : editor_.TakesEdits() && data->hasText();
}

void TextBoxView::dragEnterEvent(QDragEnterEvent* event) {
  if (TakesDrop(event->mimeData())) event->acceptProposedAction(); else event->ignore();
}

void TextBoxView::dragMoveEvent(QDragMoveEvent* event) {
  if (TakesDrop(event->mimeData())) event->acceptProposedAction(); else event->ignore();
}

void TextBoxView::dropEvent(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  // Files go to the files_dropped hook as one joined string and are never typed into the text. A
  // text drop moves the caret to the drop point and types the text there.
  if (IsFileDrag(data)) {
    if (!editor_.hooks.accepts_files()) return event->ignore();
    event->acceptProposedAction();
    return editor_.hooks.files_dropped(JoinedPaths(data->urls()));
  }
  if (!editor_.TakesEdits() || !data->hasText()) return event->ignore();
  event->acceptProposedAction();
  editor_.MoveCaretTo(OffsetAt(event->position().toPoint()));
  editor_.Type(Utf16Of(data->text()));
}

// ---- showing ----

size_t TextBoxView::RowsInView() const { return size_t(std::max(1, viewport()->height() / line_height_)); }

void TextBoxView::UpdateScrollRanges() {
  const toolkit::BoxText& text = editor_.Text();
  const int rows = int(RowsInView());
  verticalScrollBar()->setPageStep(rows);
  // The vertical range is in lines, and its maximum leaves a full last page in view. With 100
  // lines and 20 rows it is 0 to 80, and with fewer lines than rows it is 0 to 0.
  verticalScrollBar()->setRange(0, int(std::clamp<long long>((long long)text.LineCount() - rows, 0, INT_MAX)));
  // The horizontal range is in pixels: the longest line plus one cell, so that a caret after the
  // last character can be scrolled into view. The clamps keep both maxima within int.
  const long long width = (long long)(qreal(text.Index().LongestLine() + 1) * cell_width_);
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setRange(0, int(std::clamp<long long>(width - viewport()->width(), 0, INT_MAX)));
}

void TextBoxView::EnsureCaretVisible() {
  // The ranges are refreshed first, so the setValue calls below are not cut short by old maxima.
  UpdateScrollRanges();
  const toolkit::BoxText& text = editor_.Text();
  const size_t caret = editor_.Caret();
  const size_t line = text.LineOf(std::min(caret, text.Length()));
  QScrollBar* vertical = verticalScrollBar();
  const size_t rows = size_t(RowsInView()), first = FirstLineInView();
  if (line < first) vertical->setValue(int(line));
  else if (line >= first + rows) vertical->setValue(int(line - rows + 1));
  QScrollBar* horizontal = horizontalScrollBar();
  const long long x = (long long)(qreal(caret - text.Index().Start(line)) * cell_width_), width = viewport()->width();
  // Horizontally the view jumps a quarter of its width past the caret, so typing at the edge does
  // not scroll on every key. The 2 pixels keep the caret bar itself inside the view.
  if (x < horizontal->value()) horizontal->setValue(int(std::max(0LL, x - width / 4)));
  else if (x + 2 > horizontal->value() + width) horizontal->setValue(int(std::min<long long>(x + width / 4, INT_MAX)));
}

QRect TextBoxView::CaretRect() const {
  const toolkit::BoxText& text = editor_.Text();
  const size_t caret = std::min(editor_.Caret(), text.Length()), line = text.LineOf(caret);
  const long long x = (long long)XOf(caret - text.Index().Start(line));
  const long long y = ((long long)line - (long long)FirstLineInView()) * line_height_;
  // The caret is a 1-pixel bar one line tall. A caret scrolled out of view is clamped to just
  // outside the viewport, and the clamps keep very long texts from overflowing int.
  return QRect(int(std::clamp<long long>(x, -1, INT_MAX / 2)), int(std::clamp<long long>(y, -line_height_, INT_MAX / 2)),
               1, line_height_);
}

void TextBoxView::resizeEvent(QResizeEvent* event) {
  // The base class runs first, so the viewport already has its new size when the ranges are
  // computed from it.
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRanges();
}

// Painting reads the scroll bar values directly, so a scroll needs only a repaint, not moved
// pixels.
void TextBoxView::scrollContentsBy(int, int) { viewport()->update(); }

void TextBoxView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
  painter.fillRect(viewport()->rect(), palette().color(group, QPalette::Base));
  const size_t first = FirstLineInView();
  // Rows 0 through RowsInView inclusive are painted, one more than fit whole, so a partly visible
  // last row is not left blank.
  for (size_t row = 0; row <= RowsInView() && first + row < LineCount(); ++row) {
    PaintLine(painter, first + row, int(row) * line_height_);
  }
  if (hasFocus() && isEnabled()) painter.fillRect(CaretRect(), palette().color(group, QPalette::Text));
}

// With 8-pixel cells and a horizontal scroll of 40, column 10 lands at x 40.
qreal TextBoxView::XOf(size_t column) const { return qreal(column) * cell_width_ - horizontalScrollBar()->value(); }

void TextBoxView::PaintLine(QPainter& painter, size_t line, int top) {
  const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
  const toolkit::BoxText& text = editor_.Text();
  const size_t start = text.Index().Start(line), end = text.Index().End(line);
  // Only the columns in view are read: those from the left edge, for the viewport's width in cells
  // plus 2 to take in partial cells at both ends. With a scroll of 100, 8-pixel cells and a width
  // of 300, this gives first column 12 and 39 columns.
  const size_t first_column = size_t(horizontalScrollBar()->value() / cell_width_);
  const size_t columns = size_t(viewport()->width() / cell_width_) + 2;
  std::optional<toolkit::LinePiece> piece = text.LineInView(line, first_column, columns, false);
  if (!piece) {  // a worker copies the text right now: paint again shortly
    QTimer::singleShot(kRepaintAfterMs, viewport(), qOverload<>(&QWidget::update));
    return;
  }
  const QGlyphRun glyphs = GlyphsOnCells(piece->bytes, QPointF(XOf(piece->column), top + ascent_));
  painter.setPen(palette().color(group, QPalette::Text));
  painter.drawGlyphRun(QPointF(), glyphs);
  auto [selection_from, selection_to] = editor_.Selection();
  // The selection is drawn on a line only when it is not empty and overlaps the line. A selection
  // running past the line's end adds one cell to show the selected line break.
  if (selection_from >= selection_to || selection_from > end || selection_to <= start) return;
  const qreal left = XOf(std::max(selection_from, start) - start);
  const qreal right = XOf(std::min(selection_to, end) - start) + (selection_to > end ? cell_width_ : 0);
  const QRectF selected(left, top, right - left, line_height_);
  // The glyphs are drawn again in the highlight colour, clipped to the selected rectangle, so a
  // two-cell character cut by the selection's edge shows both colours. Save and restore keep the
  // clip from reaching the next line.
  painter.save();
  painter.fillRect(selected, palette().color(group, QPalette::Highlight));
  painter.setClipRect(selected);
  painter.setPen(palette().color(group, QPalette::HighlightedText));
  painter.drawGlyphRun(QPointF(), glyphs);
  painter.restore();
}

QGlyphRun TextBoxView::GlyphsOnCells(std::string_view bytes, QPointF origin) const {
  // Each character's cell, then its text: the whole run at once, or, where
  // the decoder does not give one unit per character, one character at a time.
  std::vector<size_t> cells;
  // cells holds the byte offset of each character. A lead byte steps by 2, so a single byte, a
  // double-byte character and another single byte give cells 0, 1 and 3.
  for (size_t i = 0; i < bytes.size(); i += text::IsLeadByte(bytes[i]) ? 2 : 1) cells.push_back(i);
  std::u16string units = platform::Cp936ToUtf16(bytes);
  // If decoding the whole run does not give one unit per character, each character is decoded
  // alone and keeps its first unit, or a question mark when decoding gives nothing.
  if (units.size() != cells.size()) {
    units.clear();
    for (size_t k = 0; k < cells.size(); ++k) {
      const size_t next = k + 1 < cells.size() ? cells[k + 1] : bytes.size();
      std::u16string one = platform::Cp936ToUtf16(bytes.substr(cells[k], next - cells[k]));
      units += one.empty() ? u"?" : one.substr(0, 1);
    }
  }
  for (char16_t& unit : units) {
    if (unit < u' ') unit = u' ';  // tabs and other controls take one cell
  }
  QString string = QStringOf(units);
  QList<quint32> indexes = raw_font_.glyphIndexesForString(string);
  // The index list is cut or padded to one glyph per character, so that positions and cells stay
  // in step whatever the font returns.
  indexes.resize(qsizetype(cells.size()));
  const QList<QPointF> advances = raw_font_.advancesForGlyphIndexes(indexes);
  QList<QPointF> positions;
  positions.reserve(indexes.size());
  for (qsizetype k = 0; k < indexes.size(); ++k) {
    const size_t width = (k + 1 < indexes.size() ? cells[k + 1] : bytes.size()) - cells[k];
    // A glyph narrower than its cells is centred in them. A wider glyph is not shifted left of its
    // first cell.
    const qreal centring = (qreal(width) * cell_width_ - advances[k].x()) / 2;  // a wide glyph sits mid-cell
    positions.append(QPointF(origin.x() + qreal(cells[k]) * cell_width_ + std::max<qreal>(0, centring), origin.y()));
  }
  QGlyphRun run;
  run.setRawFont(raw_font_);
  run.setGlyphIndexes(indexes);
  run.setPositions(positions);
  return run;
}

}  // namespace gui
