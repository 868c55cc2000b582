#include "app/jobs/merge_texts.h"

#include <algorithm>
#include <new>

#include "app/hashtable/text_hash_table.h"
#include "app/jobs/job_support.h"
#include "app/text/byte_mask.h"
#include "app/windows/main_window_controls.h"
#include "platform/memory_pages.h"

namespace jobs {
namespace {

using namespace main_window;
using toolkit::WindowId;

// The text in front of the first separator; empty when there is none.
std::string_view TextBeforeSeparator(std::string_view line, std::string_view separator) {
  int position = separator.empty() ? -1 : text::Find(line, separator, 1);
  return position < 0 ? std::string_view() : line.substr(0, size_t(position - 1));
}

// Twice as many buckets as `text` has lines: the table never grows on the
// way (growing at three quarters of its default load factor rehashes most of
// a large table, a pass of cache misses), and chains stay short for the
// lookups of text 1, half of which may miss and walk a whole chain. The LFs
// bound the lines from above, one more for a last line without one.
int32_t TableCapacityFor(std::string_view text) {
  const uint64_t lines = uint64_t(text::ByteMask('\n').CountIn(text)) + 1;
  return int32_t(std::min<uint64_t>(INT32_MAX, 2 * lines + 1));
}

class Merge {
 public:
  explicit Merge(toolkit::Toolkit& toolkit) : toolkit_(toolkit) {}

  void Run() {
    RunJob(toolkit_, {{按钮9, 编辑框_合并_输入1, 编辑框_合并_输入2, 编辑框_合并_输出1}, 编辑框_合并_输出1, 透明标签9},
           [this] {
             // Lines are taken one at a time as the loops go: a text of a
             // million lines needs no array of them.
             const toolkit::SharedText text1 = toolkit_.ReadControlTextShared(编辑框_合并_输入1);
             BuildTable();
             for (std::string_view line : toolkit::LinesOf(text1)) WriteLine(line);
           });
    table_.Free();
  }

 private:
  // Text 2 goes into the table line by line, and the memory of the lines
  // behind the loop is given back as it goes: text 2 and its copy in the
  // table are never held in full at the same time. A table that cannot get
  // the memory for a line is out of memory like any other allocation: a
  // line left out would give a wrong merge.
  void BuildTable() {
    constexpr ptrdiff_t kReleaseStep = 1 << 20;
    text::Text text2 = toolkit_.ReadControlText(编辑框_合并_输入2);
    const text::PieceRange lines2 = text::LinesOf(text2);
    if (!table_.Create(hashtable::ItemKind::kText, hashtable::ItemKind::kText, TableCapacityFor(text2))) {
      throw std::bad_alloc();
    }
    char* released = text2.data();
    for (std::string_view line : lines2) {
      if (table_.Set(TextBeforeSeparator(line, OldSeparator()), line) < 0) throw std::bad_alloc();
      char* behind = text2.data() + (line.data() + line.size() - text2.data());
      if (behind - released >= kReleaseStep) released = platform::ReleasePages(released, behind);
    }
  }

  void WriteLine(std::string_view line) {
    const text::Text& separator = OldSeparator();
    const uint32_t ticked = toolkit_.ReadTicks(columns1_);
    // Column 1 is the key, wanted for the partner's columns whatever its tick.
    fields1_.Split(line, separator, std::max<size_t>(1, ColumnsWanted(ticked)));
    for (size_t n = 1; n <= fields1_.count; ++n) {
      if ((ticked >> (n - 1) & 1) == 0) continue;
      if (n == 1) {
        output_.Add(fields1_.at[0]);
        if (toolkit_.IsTicked(单选框2)) AppendPartnerColumns(fields1_.at[0]);
      } else {
        output_.AddSeparated(fields1_.at[n - 1]);
      }
    }
    if (toolkit_.IsTicked(单选框1) && fields1_.count > 0) AppendPartnerColumns(fields1_.at[0]);
    output_.End();
  }

  void AppendPartnerColumns(std::string_view key) {
    if (key.empty()) return;
    const std::string_view partner = table_.ViewText(key);
    if (partner.empty()) return;
    const text::Text& separator = OldSeparator();
    const uint32_t ticked = toolkit_.ReadTicks(columns2_);
    fields2_.Split(partner, separator, ColumnsWanted(ticked));
    for (size_t m = 2; m <= fields2_.count; ++m) {
      if (ticked >> (m - 1) & 1) output_.AddSeparated(fields2_.at[m - 1]);
    }
  }

  // Read afresh at every use, as a change takes effect from the next read.
  const text::Text& OldSeparator() { return toolkit_.ReadControlTextAgain(编辑框_提取_分隔符旧1, old_separator_); }

  toolkit::Toolkit& toolkit_;
  hashtable::TextHashTable table_;
  Fields fields1_, fields2_;
  toolkit::ControlTextCopy old_separator_;
  OutputLine output_{toolkit_, 编辑框_合并_输出1, 编辑框_提取_分隔符新1};
  const ColumnBoxes columns1_ = FindColumnBoxes(toolkit_, 11), columns2_ = FindColumnBoxes(toolkit_, 21);
};

}  // namespace

void MergeTexts(toolkit::Toolkit& toolkit) { Merge(toolkit).Run(); }

}  // namespace jobs
