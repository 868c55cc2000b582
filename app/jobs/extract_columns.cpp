/*
 * Runs the column extraction. ExtractColumns hands RunJob the page's controls, output box and
 * status label, together with a body that takes each input line through Fields::Split into one
 * OutputLine.
 */
#include "app/jobs/extract_columns.h"

#include "app/jobs/job_support.h"
#include "app/windows/main_window_controls.h"

namespace jobs {

using namespace main_window;

namespace {

void ExtractLines(toolkit::Toolkit& toolkit) {
  const toolkit::SharedText source = toolkit.ReadControlTextShared(编辑框_提取_输入);
  Fields fields;
  toolkit::ControlTextCopy old_separator;
  OutputLine output(toolkit, 编辑框_提取_输出, 编辑框_提取_分隔符新);
  const ColumnBoxes columns = FindColumnBoxes(toolkit, 1);
  for (std::string_view line : toolkit::LinesOf(source)) {
    const text::Text& separator = toolkit.ReadControlTextAgain(编辑框_提取_分隔符旧, old_separator);
    // With ticked at 0, no field is added and only output.End runs for that line.
    const uint32_t ticked = line.empty() ? 0 : toolkit.ReadTicks(columns);  // an empty line has no column
    fields.Split(line, separator, ColumnsWanted(ticked));
    for (size_t n = 1; n <= fields.count; ++n) {
      // Bit n-1 stands for column n: with columns 1 and 3 ticked, ticked is 0b101.
      if ((ticked >> (n - 1) & 1) == 0) continue;
      if (n == 1) {
        output.Add(fields.at[0]);
      } else {
        output.AddSeparated(fields.at[n - 1]);
      }
    }
    output.End();
  }
}

}  // namespace

void ExtractColumns(toolkit::Toolkit& toolkit) {
  RunJob(toolkit, {{编辑框_提取_输入, 编辑框_提取_输出, 按钮4}, 编辑框_提取_输出, 透明标签2},
         [&toolkit] { ExtractLines(toolkit); });
}

}  // namespace jobs
