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
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <memory>
#include <thread>

#include "toolkit/line_ends.h"
#include "gui/qt_text.h"
#include "platform/code_page.h"

namespace gui {
namespace {

constexpr qint64 kSliceMs = 8;            // the longest a slice of learning runs
constexpr int kRepaintAfterMs = 4;        // when a worker held the text during a paint
constexpr int kSlicePauseMs = 1;          // lets paint and input events in between
constexpr qsizetype kLargePaste = 1 << 20;  // characters: converted in the background
constexpr size_t kLargeCopy = 1 << 20;       // bytes: converted in the background
bool IsFileDrag(const QMimeData* data) {
  if (!data->hasUrls()) return false;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return false;
  }
  return true;
}

// One path as it is; several each followed by CR LF, in the file system's
// own encoding.
std::string JoinedPaths(const QList<QUrl>& urls) {
  if (urls.size() == 1) return QFile::encodeName(urls[0].toLocalFile()).toStdString();
  std::string joined;
  for (const QUrl& url : urls) joined += QFile::encodeName(url.toLocalFile()).toStdString() + "\r\n";
  return joined;
}

// A large paste as a box stores it (AppendAsBoxLines), converted in two
// halves at once on two threads. The cut splits no surrogate pair and no
// CR LF, so the halves' lines join to the whole text's lines.
std::pair<std::string, std::string> AsBoxLinesInHalves(QStringView text) {
  qsizetype cut = text.size() / 2;
  if (cut > 0 && (text[cut - 1].isHighSurrogate() || (text[cut - 1] == u'\r' && text[cut] == u'\n'))) ++cut;
  std::pair<std::string, std::string> halves;
  // Room for a CR before most LFs, without regrowing, for mostly ASCII text.
  halves.first.reserve(size_t(cut + cut / 8));
  halves.second.reserve(size_t(text.size() - cut + (text.size() - cut) / 8));
  bool first_lone_cr = false, second_lone_cr = false;
  std::thread second([&] { AppendAsBoxLines(halves.second, text.sliced(cut), second_lone_cr); });
  AppendAsBoxLines(halves.first, text.first(cut), first_lone_cr);
  second.join();
  return halves;
}

}  // namespace

TextBoxView::TextBoxView(toolkit::ControlModel& model, toolkit::ControlId control, QWidget* parent)
    : QAbstractScrollArea(parent), text_(model, control) {
  QFont cells;  // only the family is set: the size follows the window's
  cells.setFamilies({QStringLiteral("WenQuanYi Micro Hei Mono")});
  cells.setStyleHint(QFont::TypeWriter);
  setFont(cells);
  TakeFontMetrics();
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setAcceptDrops(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Follow();
}

void TextBoxView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) TakeFontMetrics();
  QAbstractScrollArea::changeEvent(event);
}

void TextBoxView::TakeFontMetrics() {
  QFontMetrics metrics(font());
  raw_font_ = QRawFont::fromFont(font());
  const QList<quint32> zero = raw_font_.glyphIndexesForString(QStringLiteral("0"));
  const QList<QPointF> advance = raw_font_.advancesForGlyphIndexes(zero);
  cell_width_ = advance.isEmpty() || advance[0].x() < 1 ? qreal(metrics.horizontalAdvance(QLatin1Char('0')))
                                                         : advance[0].x();
  line_height_ = std::max(1, metrics.lineSpacing());
  ascent_ = metrics.ascent();
  horizontalScrollBar()->setSingleStep(int(cell_width_ * 4));
  UpdateScrollBars();
}

// ---- learning the model's text ----

void TextBoxView::Follow() {
  if (slice_scheduled_) return;
  slice_scheduled_ = true;
  QTimer::singleShot(kSlicePauseMs, this, [this] {
    slice_scheduled_ = false;
    CatchUp(kSliceMs);
    if (!caught_up_) Follow();
  });
}

void TextBoxView::CatchUp(qint64 budget_ms) {
  caught_up_ = false;
  if (pasting_) return;  // the model's text changes under the paste: learnt when it lands
  const toolkit::Learnt learnt = text_.Learn(std::chrono::milliseconds(budget_ms));
  caught_up_ = learnt.caught_up;
  const bool replaced = learnt.replaced, grew = learnt.grew, appended = learnt.appended;
  if (replaced) {
    caret_ = anchor_ = wanted_column_ = 0;
    reveal_caret_ = false;
  }
  if (!replaced && !grew) return;
  UpdateScrollBars();
  if (replaced) {
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
  }
  // Appended output grows at the caret, in view, as the user watches.
  if (grew && appended) {
    caret_ = anchor_ = text_.Length();
    EnsureCaretVisible();
  }
  if (caught_up_ && reveal_caret_) {
    reveal_caret_ = false;
    EnsureCaretVisible();
  }
  viewport()->update();
}

size_t TextBoxView::OffsetAt(QPoint point) const {
  long long line = (long long)FirstLineInView() + (point.y() < 0 ? -1 : point.y() / line_height_);
  line = std::clamp(line, 0LL, (long long)text_.LineCount() - 1);
  const qreal column = (point.x() + horizontalScrollBar()->value()) / cell_width_ + 0.5;
  return text_.OffsetInLine(size_t(line), size_t(std::max<qreal>(0, column)));
}

size_t TextBoxView::FirstLineInView() const { return size_t(verticalScrollBar()->value()); }

std::pair<size_t, size_t> TextBoxView::Selection() const { return std::minmax(caret_, anchor_); }

QString TextBoxView::PlainText() {
  CatchUpNow();
  return ToPlatformLines(text_.Read(0, text_.Length(), true).value_or(std::string()));
}

// ---- editing ----

void TextBoxView::Replace(size_t from, size_t to, std::string_view bytes) {
  if (!TakesEdits()) return;
  if (to > text_.Length()) CatchUpNow();  // the end of a large paste not learnt yet
  bool relearn = false;
  if (!text_.Splice(from, to, bytes, &relearn)) return;
  if (relearn) {  // learnt again from the model, in slices
    reveal_caret_ = true;
    Follow();
  }
  caret_ = anchor_ = from + bytes.size();
  if (!reveal_caret_) {
    wanted_column_ = text_.ColumnOf(caret_);
    EnsureCaretVisible();
  }
  UpdateScrollBars();
  viewport()->update();
  edited();
}

void TextBoxView::InsertText(const QString& text) {
  std::string lines;
  bool lone_cr = false;
  toolkit::AppendLines(lines, FromQString(text), lone_cr);
  ReplaceSelection(lines);
}

void TextBoxView::SelectAll() {
  CatchUpNow();
  anchor_ = 0;
  MoveCaretTo(text_.Length(), true);
}

void TextBoxView::Copy() {
  auto [from, to] = Selection();
  if (from == to) return;
  if (to - from < kLargeCopy) {
    std::optional<std::string> bytes = text_.Read(from, to, true);
    if (bytes) CopyLanded(++copies_made_, ToPlatformLines(*bytes), false);
    return;
  }
  CopyInBackground(nullptr);
}

void TextBoxView::Cut() {
  if (!TakesEdits()) return;
  auto [from, to] = Selection();
  if (to - from < kLargeCopy) {
    Copy();
    ReplaceSelection({});
  } else if (std::optional<std::string> bytes = text_.Read(from, to, true)) {
    auto taken = std::make_shared<const std::string>(std::move(*bytes));  // taken now, as they go next
    ReplaceSelection({});
    CopyInBackground(std::move(taken));
  }
}

// A large selection is read (unless a cut has taken it already) and
// converted by a worker, and reaches the clipboard when it lands, unless a
// later copy got there first. Meanwhile the box takes no edit, so what the
// worker reads is what was selected, and a paste asked for waits.
void TextBoxView::CopyInBackground(std::shared_ptr<const std::string> taken) {
  const uint64_t number = ++copies_made_;
  QPointer<TextBoxView> self(this);
  run_in_background([self, taken, number, &model = text_.Model(), control = text_.Control(), generation = text_.Generation(),
                     range = Selection()] {
    std::optional<std::string> read;
    if (!taken) read = toolkit::ReadGeneration(model, control, generation, range.first, range.second, true);
    std::optional<QString> text;
    if (taken || read) text = ToPlatformLines(taken ? *taken : *read);  // else a program write came first
    QMetaObject::invokeMethod(
        self, [self, number, text = std::move(text)] {
          if (self) self->CopyLanded(number, text, true);
        },
        Qt::QueuedConnection);
  });
  ++copies_converting_;
}

void TextBoxView::CopyLanded(uint64_t number, const std::optional<QString>& text, bool converted_in_background) {
  if (text && number > newest_copy_on_clipboard_) {
    QGuiApplication::clipboard()->setText(*text);
    newest_copy_on_clipboard_ = number;
  }
  if (converted_in_background) --copies_converting_;
  if (copies_converting_ == 0 && paste_after_copy_) {
    paste_after_copy_ = false;
    Paste();
  }
}

void TextBoxView::Paste() {
  if (copies_converting_ > 0) {
    paste_after_copy_ = true;
    return;
  }
  const QString text = QGuiApplication::clipboard()->text();
  if (text.size() >= kLargePaste) return PasteLarge(text);
  if (!text.isEmpty()) InsertText(text);
}

// The conversion and the model's copy run in the background; the box takes
// no edit and learns nothing until the paste lands, so its index and the
// offsets the paste was given stay those of the model's text.
void TextBoxView::PasteLarge(const QString& text) {
  if (!TakesEdits()) return;
  if (Selection().second > text_.Length()) CatchUpNow();
  pasting_ = true;
  QPointer<TextBoxView> self(this);
  run_in_background([self, text, &model = text_.Model(), control = text_.Control(), generation = text_.Generation(),
                     range = Selection()] {
    const std::pair<std::string, std::string> halves = AsBoxLinesInHalves(text);
    const std::string_view lines[] = {halves.first, halves.second};
    const bool landed = model.SpliceFromView(control, generation, range.first, range.second, lines);
    QMetaObject::invokeMethod(
        self, [self, from = range.first, length = landed ? halves.first.size() + halves.second.size() : std::string::npos] {
          if (self) self->PasteLanded(from, length);
        },
        Qt::QueuedConnection);
  });
}

void TextBoxView::PasteLanded(size_t from, size_t length) {
  pasting_ = false;
  if (length != std::string::npos) {  // else a program write came first and won
    text_.Forget(from);
    caret_ = anchor_ = from + length;
    reveal_caret_ = true;
    edited();
  }
  Follow();
}

void TextBoxView::MoveCaretTo(size_t offset, bool keep_anchor) {
  caret_ = std::min(offset, text_.Length());
  if (!keep_anchor) anchor_ = caret_;
  EnsureCaretVisible();
  viewport()->update();
}

// ---- keys, mouse, drops ----

void TextBoxView::keyPressEvent(QKeyEvent* event) {
  if (HandleCommandKey(event) || HandleMoveKey(event)) return event->accept();
  auto [from, to] = Selection();
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return ReplaceSelection(text::kLineEnd);
    case Qt::Key_Backspace:
      return Replace(from == to ? text_.PreviousCharStart(from) : from, to, {});
    case Qt::Key_Delete:
      return Replace(from, from == to ? text_.NextCharStart(to) : to, {});
    default:
      break;
  }
  const QString typed = event->text();
  const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
  if (!command && !typed.isEmpty() && (typed[0] == QLatin1Char('\t') || typed[0] >= QLatin1Char(' '))) {
    return InsertText(typed);
  }
  QAbstractScrollArea::keyPressEvent(event);
}

bool TextBoxView::HandleCommandKey(QKeyEvent* event) {
  if (event->matches(QKeySequence::SelectAll)) SelectAll();
  else if (event->matches(QKeySequence::Copy)) Copy();
  else if (event->matches(QKeySequence::Cut)) Cut();
  else if (event->matches(QKeySequence::Paste)) Paste();
  else return false;
  return true;
}

bool TextBoxView::HandleMoveKey(QKeyEvent* event) {
  const size_t line = text_.LineOf(caret_);
  const size_t last_line = text_.LineCount() - 1, page = size_t(RowsInView());
  auto to_line = [&](size_t target) { return text_.OffsetInLine(target, wanted_column_); };
  struct Move {
    QKeySequence::StandardKey move, select;
    std::function<size_t()> target;
    bool keeps_column;
  };
  const Move moves[] = {
      {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, [&] { return text_.NextCharStart(caret_); }, false},
      {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar,
       [&] { return text_.PreviousCharStart(caret_); }, false},
      {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine,
       [&] { return line < last_line ? to_line(line + 1) : text_.Length(); }, true},
      {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine,
       [&] { return line > 0 ? to_line(line - 1) : 0; }, true},
      {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage,
       [&] { return to_line(std::min(last_line, line + page)); }, true},
      {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage,
       [&] { return to_line(line > page ? line - page : 0); }, true},
      {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, [&] { return text_.Index().Start(line); }, false},
      {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, [&] { return text_.Index().End(line); }, false},
      {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, [] { return size_t{0}; }, false},
      {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, [&] { return text_.Length(); }, false},
  };
  for (const Move& move : moves) {
    const bool select = event->matches(move.select);
    if (!select && !event->matches(move.move)) continue;
    MoveCaretTo(move.target(), select);
    if (!move.keeps_column) wanted_column_ = text_.ColumnOf(caret_);
    return true;
  }
  return false;
}

void TextBoxView::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty()) InsertText(event->commitString());
  event->accept();
}

QVariant TextBoxView::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return isEnabled();
    case Qt::ImCursorRectangle:
      return CaretRect();
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

void TextBoxView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  MoveCaretTo(OffsetAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
  wanted_column_ = text_.ColumnOf(caret_);
}

void TextBoxView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return QAbstractScrollArea::mouseMoveEvent(event);
  MoveCaretTo(OffsetAt(event->position().toPoint()), true);
}

void TextBoxView::focusInEvent(QFocusEvent* event) {
  viewport()->update();
  QAbstractScrollArea::focusInEvent(event);
}

void TextBoxView::focusOutEvent(QFocusEvent* event) {
  viewport()->update();
  QAbstractScrollArea::focusOutEvent(event);
}

void TextBoxView::contextMenuEvent(QContextMenuEvent* event) {
  const bool selected = Selection().first != Selection().second;
  QMenu menu(this);
  menu.addAction(QStringLiteral("剪切(&T)"), this, &TextBoxView::Cut)->setEnabled(selected && isEnabled());
  menu.addAction(QStringLiteral("复制(&C)"), this, &TextBoxView::Copy)->setEnabled(selected);
  menu.addAction(QStringLiteral("粘贴(&P)"), this, &TextBoxView::Paste)->setEnabled(isEnabled());
  menu.addSeparator();
  menu.addAction(QStringLiteral("全选(&A)"), this, &TextBoxView::SelectAll);
  menu.exec(event->globalPos());
}

bool TextBoxView::TakesDrop(const QMimeData* data) const {
  return IsFileDrag(data) ? accepts_files() : TakesEdits() && data->hasText();
}

void TextBoxView::dragEnterEvent(QDragEnterEvent* event) {
  if (TakesDrop(event->mimeData())) event->acceptProposedAction(); else event->ignore();
}

void TextBoxView::dragMoveEvent(QDragMoveEvent* event) {
  if (TakesDrop(event->mimeData())) event->acceptProposedAction(); else event->ignore();
}

void TextBoxView::dropEvent(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  if (IsFileDrag(data)) {
    if (!accepts_files()) return event->ignore();
    event->acceptProposedAction();
    return files_dropped(JoinedPaths(data->urls()));
  }
  if (!TakesEdits() || !data->hasText()) return event->ignore();
  event->acceptProposedAction();
  MoveCaretTo(OffsetAt(event->position().toPoint()));
  InsertText(data->text());
}

// ---- showing ----

int TextBoxView::RowsInView() const { return std::max(1, viewport()->height() / line_height_); }

void TextBoxView::UpdateScrollBars() {
  const int rows = RowsInView();
  verticalScrollBar()->setPageStep(rows);
  verticalScrollBar()->setRange(0, int(std::clamp<long long>((long long)text_.LineCount() - rows, 0, INT_MAX)));
  const long long width = (long long)(qreal(text_.Index().LongestLine() + 1) * cell_width_);
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setRange(0, int(std::clamp<long long>(width - viewport()->width(), 0, INT_MAX)));
}

void TextBoxView::EnsureCaretVisible() {
  UpdateScrollBars();
  const size_t line = text_.LineOf(std::min(caret_, text_.Length()));
  QScrollBar* vertical = verticalScrollBar();
  const size_t rows = size_t(RowsInView()), first = FirstLineInView();
  if (line < first) vertical->setValue(int(line));
  else if (line >= first + rows) vertical->setValue(int(line - rows + 1));
  QScrollBar* horizontal = horizontalScrollBar();
  const long long x = (long long)(qreal(caret_ - text_.Index().Start(line)) * cell_width_), width = viewport()->width();
  if (x < horizontal->value()) horizontal->setValue(int(std::max(0LL, x - width / 4)));
  else if (x + 2 > horizontal->value() + width) horizontal->setValue(int(std::min<long long>(x + width / 4, INT_MAX)));
}

QRect TextBoxView::CaretRect() const {
  const size_t caret = std::min(caret_, text_.Length()), line = text_.LineOf(caret);
  const long long x = (long long)XOf(caret - text_.Index().Start(line));
  const long long y = ((long long)line - (long long)FirstLineInView()) * line_height_;
  return QRect(int(std::clamp<long long>(x, -1, INT_MAX / 2)), int(std::clamp<long long>(y, -line_height_, INT_MAX / 2)),
               1, line_height_);
}

void TextBoxView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void TextBoxView::scrollContentsBy(int, int) { viewport()->update(); }

void TextBoxView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
  painter.fillRect(viewport()->rect(), palette().color(group, QPalette::Base));
  const size_t first = FirstLineInView();
  for (size_t row = 0; row <= size_t(RowsInView()) && first + row < text_.LineCount(); ++row) {
    PaintLine(painter, first + row, int(row) * line_height_);
  }
  if (hasFocus() && isEnabled()) painter.fillRect(CaretRect(), palette().color(group, QPalette::Text));
}

qreal TextBoxView::XOf(size_t column) const { return qreal(column) * cell_width_ - horizontalScrollBar()->value(); }

void TextBoxView::PaintLine(QPainter& painter, size_t line, int top) {
  const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
  const size_t start = text_.Index().Start(line), end = text_.Index().End(line);
  const size_t first_column = size_t(horizontalScrollBar()->value() / cell_width_);
  const size_t columns = size_t(viewport()->width() / cell_width_) + 2;
  std::optional<toolkit::LinePiece> piece = text_.LineInView(line, first_column, columns, false);
  if (!piece) {  // a worker copies the text right now: paint again shortly
    QTimer::singleShot(kRepaintAfterMs, viewport(), qOverload<>(&QWidget::update));
    return;
  }
  const QGlyphRun glyphs = GlyphsOnCells(piece->bytes, QPointF(XOf(piece->column), top + ascent_));
  painter.setPen(palette().color(group, QPalette::Text));
  painter.drawGlyphRun(QPointF(), glyphs);
  auto [selection_from, selection_to] = Selection();
  if (selection_from >= selection_to || selection_from > end || selection_to <= start) return;
  const qreal left = XOf(std::max(selection_from, start) - start);
  const qreal right = XOf(std::min(selection_to, end) - start) + (selection_to > end ? cell_width_ : 0);
  const QRectF selected(left, top, right - left, line_height_);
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
  for (size_t i = 0; i < bytes.size(); i += text::IsLeadByte(bytes[i]) ? 2 : 1) cells.push_back(i);
  std::u16string units = platform::Cp936ToUtf16(bytes);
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
  QString string = QString::fromUtf16(units.data(), qsizetype(units.size()));
  QList<quint32> indexes = raw_font_.glyphIndexesForString(string);
  indexes.resize(qsizetype(cells.size()));
  const QList<QPointF> advances = raw_font_.advancesForGlyphIndexes(indexes);
  QList<QPointF> positions;
  positions.reserve(indexes.size());
  for (qsizetype k = 0; k < indexes.size(); ++k) {
    const size_t width = (k + 1 < indexes.size() ? cells[k + 1] : bytes.size()) - cells[k];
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
