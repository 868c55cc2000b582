#include "toolkit/box_editor.h"

#include <algorithm>
#include <thread>

#include "platform/code_page.h"
#include "text/text.h"
#include "toolkit/line_ends.h"

namespace toolkit {
namespace {

constexpr auto kSlice = std::chrono::milliseconds(8);  // the longest a slice of learning runs
constexpr size_t kLargePaste = 1 << 20;                // UTF-16 units: converted on a worker
constexpr size_t kLargeCopy = 1 << 20;                 // bytes: converted on a worker

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }

// A text from the platform as a box stores it, appended to `out`: code page
// 936 with CR LF line ends, converted a megabyte at a time so that each byte
// passes through the cache once.
void AppendAsBoxLines(std::string& out, std::u16string_view text, bool& ends_with_lone_cr) {
  constexpr size_t kPart = 1 << 20;
  while (!text.empty()) {
    size_t part = std::min(kPart, text.size());
    if (part < text.size() && IsHighSurrogate(text[part - 1])) ++part;  // a pair stays whole
    AppendLines(out, platform::Utf16ToCp936ByTable(text.substr(0, part)), ends_with_lone_cr);
    text.remove_prefix(part);
  }
}

// A large paste as a box stores it, converted in two halves at once on two
// threads. The cut splits no surrogate pair and no CR LF, so the halves'
// lines join to the whole text's lines.
std::pair<std::string, std::string> AsBoxLinesInHalves(std::u16string_view text) {
  size_t cut = text.size() / 2;
  if (cut > 0 && (IsHighSurrogate(text[cut - 1]) || (text[cut - 1] == u'\r' && text[cut] == u'\n'))) ++cut;
  std::pair<std::string, std::string> halves;
  // Room for a CR before most LFs, without regrowing, for mostly ASCII text.
  halves.first.reserve(cut + cut / 8);
  halves.second.reserve(text.size() - cut + (text.size() - cut) / 8);
  bool first_lone_cr = false, second_lone_cr = false;
  std::thread second([&] { AppendAsBoxLines(halves.second, text.substr(cut), second_lone_cr); });
  AppendAsBoxLines(halves.first, text.substr(0, cut), first_lone_cr);
  second.join();
  return halves;
}

}  // namespace

BoxEditor::BoxEditor(ControlModel& model, ControlId control, BoxSurface& surface, PlatformLines clipboard_lines)
    : text_(model, control), surface_(surface), clipboard_lines_(clipboard_lines) {}

bool BoxEditor::TakesEdits() const { return !read_only && surface_.Enabled() && !pasting_ && copies_converting_ == 0; }

std::u16string PlatformText(std::string_view bytes, PlatformLines lines) {
  // A large text (a copied box) goes through the code page table; the table
  // is not worth making for a word.
  constexpr size_t kTableWorth = 64 << 10;
  std::u16string text;
  if (bytes.size() >= kTableWorth) {
    text.resize(bytes.size());
    text.resize(platform::Cp936ToUtf16ByTable(bytes, text.data()));
  } else {
    text = platform::Cp936ToUtf16(bytes);
  }
  if (lines == PlatformLines::kCrLf) return text;
  // One pass that drops the CR of every CR LF: erasing them one by one would
  // move the rest of a large text once per line.
  size_t out = 0;
  for (size_t in = 0; in < text.size(); ++in) {
    if (text[in] == u'\r' && in + 1 < text.size() && text[in + 1] == u'\n') continue;
    text[out++] = text[in];
  }
  text.resize(out);
  return text;
}

std::string BoxLines(std::u16string_view text) {
  std::string lines;
  bool lone_cr = false;
  AppendAsBoxLines(lines, text, lone_cr);
  return lines;
}

// ---- learning the model's text ----

void BoxEditor::Follow() {
  if (slice_scheduled_) return;
  slice_scheduled_ = true;
  surface_.LearnSoon();
}

void BoxEditor::LearnSlice() {
  slice_scheduled_ = false;
  CatchUp(kSlice);
  if (!caught_up_) Follow();
}

void BoxEditor::CatchUp(std::chrono::milliseconds budget) {
  caught_up_ = false;
  if (pasting_) return;  // the model's text changes under the paste: learnt when it lands
  const Learnt learnt = text_.Learn(budget);
  caught_up_ = learnt.caught_up;
  if (learnt.replaced) {
    caret_ = anchor_ = wanted_column_ = 0;
    reveal_caret_ = false;
    surface_.ScrollToStart();
  }
  if (!learnt.replaced && !learnt.grew) return;
  surface_.UpdateScrollRanges();
  // Appended output grows at the caret, in view, as the user watches.
  if (learnt.grew && learnt.appended) {
    caret_ = anchor_ = text_.Length();
    surface_.EnsureCaretVisible();
  }
  if (caught_up_ && reveal_caret_) {
    reveal_caret_ = false;
    surface_.EnsureCaretVisible();
  }
  surface_.Redraw();
}

// ---- editing ----

void BoxEditor::Replace(size_t from, size_t to, std::string_view bytes) {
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
    KeepColumn();
    surface_.EnsureCaretVisible();
  }
  surface_.UpdateScrollRanges();
  surface_.Redraw();
  hooks.edited();
}

void BoxEditor::Type(std::u16string_view text) { ReplaceSelection(BoxLines(text)); }

void BoxEditor::NewLine() { ReplaceSelection(text::kLineEnd); }

void BoxEditor::Backspace() {
  auto [from, to] = Selection();
  Replace(from == to ? text_.PreviousCharStart(from) : from, to, {});
}

void BoxEditor::Delete() {
  auto [from, to] = Selection();
  Replace(from, from == to ? text_.NextCharStart(to) : to, {});
}

void BoxEditor::SelectAll() {
  CatchUpNow();
  anchor_ = 0;
  MoveCaretTo(text_.Length(), true);
}

void BoxEditor::Copy() {
  auto [from, to] = Selection();
  if (from == to) return;
  if (to - from >= kLargeCopy) return CopyInBackground(std::nullopt);
  if (std::optional<std::string> bytes = text_.Read(from, to, true)) {
    CopyLanded(++copies_made_, PlatformText(*bytes, clipboard_lines_), false);
  }
}

void BoxEditor::Cut() {
  if (!TakesEdits()) return;
  auto [from, to] = Selection();
  if (to - from < kLargeCopy) {
    Copy();
    ReplaceSelection({});
  } else if (std::optional<std::string> bytes = text_.Read(from, to, true)) {
    ReplaceSelection({});  // the bytes are taken now, as they go next
    CopyInBackground(std::move(bytes));
  }
}

// A large selection is read (unless a cut has taken it already) and
// converted by a worker, and reaches the clipboard when it lands, unless a
// later copy got there first. Meanwhile the box takes no edit, so what the
// worker reads is what was selected, and a paste asked for waits.
void BoxEditor::CopyInBackground(std::optional<std::string> taken) {
  const uint64_t number = ++copies_made_;
  ++copies_converting_;
  hooks.run_in_background([this, post = surface_.PostToWindowThread(), taken = std::move(taken), number,
                           &model = text_.Model(), control = text_.Control(), generation = text_.Generation(),
                           range = Selection(), lines = clipboard_lines_] {
    std::optional<std::string> read;
    if (!taken) read = ReadGeneration(model, control, generation, range.first, range.second, true);
    std::optional<std::u16string> text;
    if (taken || read) text = PlatformText(taken ? *taken : *read, lines);  // else a program write came first
    post([this, number, text = std::move(text)] { CopyLanded(number, text, true); });
  });
}

void BoxEditor::CopyLanded(uint64_t number, const std::optional<std::u16string>& text, bool converted_in_background) {
  if (text && number > newest_copy_on_clipboard_) {
    surface_.PutOnClipboard(*text);
    newest_copy_on_clipboard_ = number;
  }
  if (converted_in_background) --copies_converting_;
  if (copies_converting_ == 0 && paste_after_copy_) {
    paste_after_copy_ = false;
    Paste();
  }
}

void BoxEditor::Paste() {
  if (copies_converting_ > 0) {
    paste_after_copy_ = true;
    return;
  }
  std::u16string text = surface_.ClipboardText();
  if (text.size() >= kLargePaste) return PasteLarge(std::move(text));
  if (!text.empty()) Type(text);
}

// The conversion and the model's copy run in the background; the box takes
// no edit and learns nothing until the paste lands, so its index and the
// offsets the paste was given stay those of the model's text.
void BoxEditor::PasteLarge(std::u16string text) {
  if (!TakesEdits()) return;
  if (Selection().second > text_.Length()) CatchUpNow();
  pasting_ = true;
  hooks.run_in_background([this, post = surface_.PostToWindowThread(), text = std::move(text), &model = text_.Model(),
                           control = text_.Control(), generation = text_.Generation(), range = Selection()] {
    const std::pair<std::string, std::string> halves = AsBoxLinesInHalves(text);
    const std::string_view lines[] = {halves.first, halves.second};
    const bool landed = model.SpliceFromView(control, generation, range.first, range.second, lines);
    const size_t length = landed ? halves.first.size() + halves.second.size() : std::string::npos;
    post([this, from = range.first, length] { PasteLanded(from, length); });
  });
}

void BoxEditor::PasteLanded(size_t from, size_t length) {
  pasting_ = false;
  if (length != std::string::npos) {  // else a program write came first and won
    text_.Forget(from);
    caret_ = anchor_ = from + length;
    reveal_caret_ = true;
    hooks.edited();
  }
  Follow();
}

// ---- moving ----

size_t BoxEditor::TargetOf(BoxKey key) const {
  const size_t line = text_.LineOf(caret_);
  const size_t last_line = text_.LineCount() - 1, page = surface_.RowsInView();
  auto to_line = [&](size_t target) { return text_.OffsetInLine(target, wanted_column_); };
  switch (key) {
    case BoxKey::kNextChar: return text_.NextCharStart(caret_);
    case BoxKey::kPreviousChar: return text_.PreviousCharStart(caret_);
    case BoxKey::kNextLine: return line < last_line ? to_line(line + 1) : text_.Length();
    case BoxKey::kPreviousLine: return line > 0 ? to_line(line - 1) : 0;
    case BoxKey::kNextPage: return to_line(std::min(last_line, line + page));
    case BoxKey::kPreviousPage: return to_line(line > page ? line - page : 0);
    case BoxKey::kLineStart: return text_.Index().Start(line);
    case BoxKey::kLineEnd: return text_.Index().End(line);
    case BoxKey::kTextStart: return 0;
    case BoxKey::kTextEnd: return text_.Length();
  }
  return caret_;
}

void BoxEditor::Move(BoxKey key, bool select) {
  const bool keeps_column = key == BoxKey::kNextLine || key == BoxKey::kPreviousLine || key == BoxKey::kNextPage ||
                            key == BoxKey::kPreviousPage;
  MoveCaretTo(TargetOf(key), select);
  if (!keeps_column) KeepColumn();
}

void BoxEditor::Click(size_t offset, bool extend) {
  MoveCaretTo(offset, extend);
  KeepColumn();
}

void BoxEditor::MoveCaretTo(size_t offset, bool keep_anchor) {
  caret_ = std::min(offset, text_.Length());
  if (!keep_anchor) anchor_ = caret_;
  surface_.EnsureCaretVisible();
  surface_.Redraw();
}

}  // namespace toolkit
