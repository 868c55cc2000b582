// The keyed merge job of the page "文本合并".
//
// MergeTexts writes, for every line of text 1 (编辑框_合并_输入1), one line
// into the output box (编辑框_合并_输出1): its ticked columns joined with the
// ticked columns of the text-2 line (编辑框_合并_输入2) whose key equals its
// first field, the text-2 columns right after the key ("文本2在前") or after
// the text-1 columns ("文本1在前"). A text-2 line's key is its text before
// the first separator; a later line with the same key replaces an earlier
// one. Ends with "处理完成" in the status label (透明标签9). Separators, check
// boxes and radio buttons are read again for every line, so changes made
// while it runs take effect from the next read. The page's controls are the
// caller's to name (the main window's table does).
//
// Where the partner lines come from is the caller's choice: MergeTexts builds
// a hash table (TextHashTable) of text 2's lines, as the window does;
// MergeTextsWith takes them from the caller
// (the batch program's own index of a large text 2) and leaves the box of
// text 2 unread. The lines written are the same for the same partners.
//
// Threads: runs on a worker thread (any thread); talks to the window only
// through `toolkit`. Its one failure is running out of memory, which ends it
// with an empty output box and "内存不足，未能处理完" as its status (RunJob).
#pragma once

#include <string_view>

#include "toolkit/toolkit.h"

namespace jobs {

// The text-2 line whose key equals a text-1 key, as the merge looks it up.
//
// Contract: Find gives the later of two lines with the same key, the empty
// view when no line has it (a partner line is never empty, as its key is
// not); the view stays valid while the object lives. Find is called with
// non-empty keys only, and may be called from several threads at once.
class PartnerLines {
 public:
  virtual ~PartnerLines() = default;
  virtual std::string_view Find(std::string_view key) const = 0;
};

// The controls the merge works with, by their roles.
struct MergePage {
  toolkit::WindowId window;  // holds the column check boxes, found by tag
  int first_column_tag1, first_column_tag2;  // column 1's check box of each text; 2 to 10 follow
  toolkit::ControlId text1, text2, output, old_separator, new_separator;
  toolkit::ControlId text1_first, text2_first;  // the radio buttons "文本1在前", "文本2在前"
  toolkit::ControlId start_button;  // disabled while the job runs, with the three boxes
  toolkit::ControlId status;
};

void MergeTexts(toolkit::Toolkit& toolkit, const MergePage& page);
void MergeTextsWith(toolkit::Toolkit& toolkit, const MergePage& page, const PartnerLines& partners);

// A text-2 line's key: its text in front of the first separator; empty when
// there is none (or the separator is empty), and then the line is never
// found.
std::string_view KeyOfText2Line(std::string_view line, std::string_view separator);
// A text-1 line's key: its first field; the whole line without a separator,
// empty for an empty line or one that starts with the separator (such a key
// is never looked up).
std::string_view KeyOfText1Line(std::string_view line, std::string_view separator);

}  // namespace jobs
