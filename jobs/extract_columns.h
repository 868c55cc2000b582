// The column extraction job of the page "文本分隔".
//
// ExtractColumns writes, for every line of the page's input box
// (编辑框_提取_输入), one line made of the ticked columns among the first ten,
// joined by the new separator, into its output box (编辑框_提取_输出), and
// ends with "处理完成" in its status label (透明标签2). It reads the
// separators and check boxes again for every line, so changes made while it
// runs take effect from the next line on. The page's controls are the
// caller's to name (the main window's table does).
//
// Threads: runs on a worker thread (any thread); talks to the window only
// through `toolkit`. Its one failure is running out of memory, which ends it
// with an empty output box and "内存不足，未能处理完" as its status (RunJob).
#pragma once

#include "toolkit/toolkit.h"

namespace jobs {

// The controls the extraction works with, by their roles.
struct ExtractionPage {
  toolkit::WindowId window;  // holds the column check boxes, found by tag
  int first_column_tag;      // the tag of column 1's check box; columns 2 to 10 follow
  toolkit::ControlId input, output, old_separator, new_separator;
  toolkit::ControlId start_button;  // disabled while the job runs, with the two boxes
  toolkit::ControlId status;
};

void ExtractColumns(toolkit::Toolkit& toolkit, const ExtractionPage& page);

}  // namespace jobs
