/*
 * Runs the column extraction as a job: RunJob disables the start button and both boxes and empties
 * the output first, then ExtractLines splits each input line only as far as its highest ticked
 * column and hands the ticked fields to an OutputLine, which appends one finished line per input
 * line.
 */
#include "jobs/extract_columns.h"

#include "jobs/job_support.h"

namespace jobs {

namespace {

void ExtractLines(toolkit::Toolkit& toolkit, const ExtractionPage& page) {
  const toolkit::SharedText source = toolkit.ReadControlTextShared(page.input);
  Fields fields;
  toolkit::ControlTextCopy old_separator;
  OutputLine output(toolkit, page.output, page.new_separator);
  const ColumnBoxes columns = FindColumnBoxes(toolkit, page.window, page.first_column_tag);
  for (std::string_view line : toolkit::LinesOf(source)) {
    const text::Text& separator = toolkit.ReadControlTextAgain(page.old_separator, old_separator);
    const uint32_t ticked = line.empty() ? 0 : toolkit.ReadTicks(columns);  // an empty line has no column
    fields.Split(line, separator, ColumnsWanted(ticked));
    for (size_t n = 1; n <= fields.count; ++n) {
      // Bit n - 1 holds column n's tick; e.g. ticked 0b101 writes field 1, then the new separator
      // and field 3.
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

void ExtractColumns(toolkit::Toolkit& toolkit, const ExtractionPage& page) {
  RunJob(toolkit, {{page.input, page.output, page.start_button}, page.output, page.status},
         [&toolkit, &page] { ExtractLines(toolkit, page); });
}

}  // namespace jobs
