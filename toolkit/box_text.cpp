#include "toolkit/box_text.h"

#include <algorithm>
#include <thread>

#include "text/text.h"
#include "platform/code_page.h"

namespace toolkit {
namespace {

constexpr size_t kLearnChunk = 256 << 10;  // bytes learnt per model visit
constexpr size_t kIndexAtOnce = 1 << 20;   // larger edits are learnt from the model
// Lines up to this length are read whole; of longer ones only the part
// asked for, found by the byte-parity rule from a few bytes before it.
constexpr size_t kShortLine = 8192;
constexpr size_t kLookBack = 64;

}  // namespace

size_t CharStartIn(std::string_view bytes, size_t at) {
  // A run of bytes of 0x80 and above pairs up from its first byte, since a
  // byte below 0x80 always ends a character (a single one, or a pair's second).
  size_t run = at;
  while (run > 0 && text::IsLeadByte(bytes[run - 1])) --run;
  return (at - run) % 2 == 0 ? at : at - 1;
}

CellText CharactersOnCells(std::string_view bytes) {
  CellText out;
  for (size_t i = 0; i < bytes.size(); i += text::IsLeadByte(bytes[i]) ? 2 : 1) out.cells.push_back(i);
  out.units = platform::Cp936ToUtf16(bytes);
  if (out.units.size() != out.cells.size()) {  // one character at a time where the decoder differs
    out.units.clear();
    for (size_t k = 0; k < out.cells.size(); ++k) {
      const size_t next = k + 1 < out.cells.size() ? out.cells[k + 1] : bytes.size();
      const std::u16string one = platform::Cp936ToUtf16(bytes.substr(out.cells[k], next - out.cells[k]));
      out.units += one.empty() ? u"?" : one.substr(0, 1);
    }
  }
  for (char16_t& unit : out.units) {
    if (unit < u' ') unit = u' ';  // tabs and other controls take one cell
  }
  return out;
}

Learnt BoxText::Learn(std::chrono::milliseconds budget) {
  const auto start = std::chrono::steady_clock::now();
  Learnt learnt;
  while (budget.count() < 0 || std::chrono::steady_clock::now() - start < budget) {
    TextChunk seen{};
    auto learn = [&](const TextChunk& chunk, std::string_view bytes) {
      if (chunk.generation != generation_ || chunk.end - bytes.size() != index_.Length()) {
        generation_ = chunk.generation;
        index_.Clear();
        learnt.replaced = true;
      }
      index_.Append(bytes);
      learnt.grew = learnt.grew || !bytes.empty();
      seen = chunk;
    };
    if (!model_.VisitChunk(control_, generation_, index_.Length(), kLearnChunk, learn)) {
      if (budget.count() >= 0) break;  // a worker copies the text: try again later
      std::this_thread::yield();
      continue;
    }
    learnt.appended = seen.length > seen.written;
    learnt.caught_up = seen.end == seen.length;
    if (learnt.caught_up) break;
  }
  return learnt;
}

std::optional<std::string> ReadGeneration(ControlModel& model, ControlId control, uint64_t generation,
                                          size_t from, size_t to, bool wait) {
  std::string bytes;
  const size_t wanted = to - from;
  while (from < to) {
    std::optional<TextChunk> chunk = model.ReadChunk(control, generation, from, to - from);
    if (!chunk) {
      if (!wait) return std::nullopt;
      std::this_thread::yield();
      continue;
    }
    if (chunk->generation != generation || chunk->end - chunk->bytes.size() != from) return std::nullopt;
    if (chunk->bytes.empty()) break;
    if (bytes.empty()) {
      bytes = std::move(chunk->bytes);  // a large read is mostly one chunk: kept, not copied
    } else {
      bytes += chunk->bytes;
    }
    from = chunk->end;
  }
  bytes.resize(std::min(bytes.size(), wanted));  // chunks end between characters, maybe past `to`
  return bytes;
}

std::optional<std::string> BoxText::Read(size_t from, size_t to, bool wait) const {
  return ReadGeneration(model_, control_, generation_, from, to, wait);
}

std::optional<LinePiece> BoxText::LineInView(size_t line, size_t first_column, size_t columns, bool wait) const {
  const size_t start = index_.Start(line), end = index_.End(line);
  const size_t from = start + std::min(first_column, end - start), to = std::min(end, from + columns);
  const size_t read_from = from - start <= kShortLine ? start : from - kLookBack;
  std::optional<std::string> bytes = Read(read_from, to, wait);
  if (!bytes) return std::nullopt;
  const size_t shown_from = CharStartIn(*bytes, std::min(from - read_from, bytes->size()));
  return LinePiece{read_from + shown_from - start, bytes->substr(shown_from)};
}

char BoxText::ByteAt(size_t offset) const {
  std::optional<std::string> byte = Read(offset, offset + 1, true);
  return byte && !byte->empty() ? (*byte)[0] : '\0';
}

size_t BoxText::CharStartAtOrBefore(size_t offset) const {
  const size_t start = index_.Start(index_.LineOf(offset));
  const size_t from = offset - start <= kShortLine ? start : offset - kLookBack;
  std::optional<std::string> before = Read(from, offset, true);
  return before ? from + CharStartIn(*before, before->size()) : offset;
}

size_t BoxText::NextCharStart(size_t offset) const {
  const size_t line = index_.LineOf(offset);
  if (offset >= index_.End(line)) return line + 1 < LineCount() ? index_.Start(line + 1) : index_.Length();
  return std::min(index_.End(line), offset + (text::IsLeadByte(ByteAt(offset)) ? 2 : 1));
}

size_t BoxText::PreviousCharStart(size_t offset) const {
  const size_t line = index_.LineOf(offset);
  if (offset <= index_.Start(line)) return line > 0 ? index_.End(line - 1) : 0;
  return CharStartAtOrBefore(offset - 1);
}

size_t BoxText::OffsetInLine(size_t line, size_t column) const {
  const size_t start = index_.Start(line);
  return CharStartAtOrBefore(start + std::min(column, index_.End(line) - start));
}

bool BoxText::Splice(size_t from, size_t to, std::string_view bytes, bool* relearn) {
  if (!model_.SpliceFromView(control_, generation_, from, to, bytes)) return false;
  *relearn = bytes.size() > kIndexAtOnce;
  if (*relearn) {
    index_.Truncate(from);
  } else {
    index_.Replace(from, to, bytes);
  }
  return true;
}

}  // namespace toolkit
