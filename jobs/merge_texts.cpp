#include "jobs/merge_texts.h"

#include <algorithm>
#include <new>

#include "hashtable/text_hash_table.h"
#include "jobs/job_support.h"
#include "text/byte_mask.h"
#include "platform/memory_pages.h"

namespace jobs {
namespace {

using toolkit::WindowId;

// Twice as many buckets as `text` has lines: the table never grows on the
// way (growing at three quarters of its default load factor rehashes most of
// a large table, a pass of cache misses), and chains stay short for the
// lookups of text 1, half of which may miss and walk a whole chain. The LFs
// bound the lines from above, one more for a last line without one.
int32_t TableCapacityFor(std::string_view text) {
  const uint64_t lines = uint64_t(text::ByteMask('\n').CountIn(text)) + 1;
  return int32_t(std::min<uint64_t>(INT32_MAX, 2 * lines + 1));
}

// The window's partners: text 2's lines in a TextHashTable by their keys.
class TablePartners : public PartnerLines {
 public:
  explicit TablePartners(const hashtable::TextHashTable& table) : table_(table) {}
  std::string_view Find(std::string_view key) const override { return table_.ViewText(key); }

 private:
  const hashtable::TextHashTable& table_;
};

class Merge {
 public:
  // Without `partners` the merge builds them from text 2.
  Merge(toolkit::Toolkit& toolkit, const MergePage& page, const PartnerLines* partners)
      : toolkit_(toolkit), page_(page), partners_(partners) {}

  void Run() {
    RunJob(toolkit_, {{page_.start_button, page_.text1, page_.text2, page_.output}, page_.output, page_.status},
           [this] {
             // Lines are taken one at a time as the loops go: a text of a
             // million lines needs no array of them.
             const toolkit::SharedText text1 = toolkit_.ReadControlTextShared(page_.text1);
             if (!partners_) BuildTable();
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
    text::Text text2 = toolkit_.ReadControlText(page_.text2);
    const text::PieceRange lines2 = text::LinesOf(text2);
    if (!table_.Create(hashtable::ItemKind::kText, hashtable::ItemKind::kText, TableCapacityFor(text2))) {
      throw std::bad_alloc();
    }
    partners_ = &table_partners_;
    char* released = text2.data();
    for (std::string_view line : lines2) {
      if (table_.Set(KeyOfText2Line(line, OldSeparator()), line) < 0) throw std::bad_alloc();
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
        if (toolkit_.IsTicked(page_.text2_first)) AppendPartnerColumns(fields1_.at[0]);
      } else {
        output_.AddSeparated(fields1_.at[n - 1]);
      }
    }
    if (toolkit_.IsTicked(page_.text1_first) && fields1_.count > 0) AppendPartnerColumns(fields1_.at[0]);
    output_.End();
  }

  void AppendPartnerColumns(std::string_view key) {
    if (key.empty()) return;
    const std::string_view partner = partners_->Find(key);
    if (partner.empty()) return;
    const text::Text& separator = OldSeparator();
    const uint32_t ticked = toolkit_.ReadTicks(columns2_);
    fields2_.Split(partner, separator, ColumnsWanted(ticked));
    for (size_t m = 2; m <= fields2_.count; ++m) {
      if (ticked >> (m - 1) & 1) output_.AddSeparated(fields2_.at[m - 1]);
    }
  }

  // Read afresh at every use, as a change takes effect from the next read.
  const text::Text& OldSeparator() { return toolkit_.ReadControlTextAgain(page_.old_separator, old_separator_); }

  toolkit::Toolkit& toolkit_;
  const MergePage& page_;
  hashtable::TextHashTable table_;
  const TablePartners table_partners_{table_};
  const PartnerLines* partners_;
  Fields fields1_, fields2_;
  toolkit::ControlTextCopy old_separator_;
  OutputLine output_{toolkit_, page_.output, page_.new_separator};
  const ColumnBoxes columns1_ = FindColumnBoxes(toolkit_, page_.window, page_.first_column_tag1),
                    columns2_ = FindColumnBoxes(toolkit_, page_.window, page_.first_column_tag2);
};

}  // namespace

void MergeTexts(toolkit::Toolkit& toolkit, const MergePage& page) { Merge(toolkit, page, nullptr).Run(); }

void MergeTextsWith(toolkit::Toolkit& toolkit, const MergePage& page, const PartnerLines& partners) {
  Merge(toolkit, page, &partners).Run();
}

// The first piece of a split ends where the first separator starts, and is
// the whole line when there is none (or the separator is empty).
std::string_view KeyOfText2Line(std::string_view line, std::string_view separator) {
  std::string_view key;
  const size_t pieces = text::SplitInto(line, separator, std::span(&key, 1));
  return pieces == 1 && key.size() < line.size() ? key : std::string_view();
}

std::string_view KeyOfText1Line(std::string_view line, std::string_view separator) {
  std::string_view key;
  return text::SplitInto(line, separator, std::span(&key, 1)) == 0 ? std::string_view() : key;
}

}  // namespace jobs
