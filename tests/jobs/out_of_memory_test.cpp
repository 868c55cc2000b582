// A job that runs out of memory ends as the window's jobs end, with its
// status saying so, and leaves the window as usable as before.
#include <gtest/gtest.h>

#include <new>

#include "jobs/extract_columns.h"
#include "jobs/merge_texts.h"
#include "app/main_window_controls.h"
#include "platform/code_page.h"
#include "tests/jobs/recording_toolkit.h"

namespace jobs {
namespace {

using namespace main_window;
using toolkit::ControlId;

struct Job {
  const char* name;
  void (*run)(toolkit::Toolkit&);
  std::vector<ControlId> inputs, own;
  ControlId output, status;
  const char* whole_output;  // of the lines below, with the window's initial settings
};

const Job kJobs[] = {
    {"extraction", [](toolkit::Toolkit& tk) { ExtractColumns(tk, kExtractionPage); }, {编辑框_提取_输入}, {编辑框_提取_输入, 编辑框_提取_输出, 按钮4}, 编辑框_提取_输出, 透明标签2,
     "1\r\n2\r\n3\r\n"},
    {"merge", [](toolkit::Toolkit& tk) { MergeTexts(tk, kMergePage); }, {编辑框_合并_输入1, 编辑框_合并_输入2},
     {按钮9, 编辑框_合并_输入1, 编辑框_合并_输入2, 编辑框_合并_输出1}, 编辑框_合并_输出1, 透明标签9,
     "1----a\r\n2----b\r\n3----c\r\n"},
};

TEST(JobOutOfMemory, EndsWithItsStatusAnEmptyOutputAndTheWindowAsBefore) {
  const std::string lines = "1----a\r\n2----b\r\n3----c\r\n";
  // Memory runs out at the first or the third line of output: before any
  // output, and with output already shown.
  for (const Job& job : kJobs) {
    for (int failing_append : {1, 3}) {
      SCOPED_TRACE(std::string(job.name) + ", append " + std::to_string(failing_append));
      RecordingToolkit tk;
      for (ControlId input : job.inputs) tk.WriteControlText(input, lines);
      tk.WriteControlText(job.output, "an earlier output\r\n");
      int appends = 0;
      tk.on_append = [&](ControlId control) {
        if (control == job.output && ++appends == failing_append) throw std::bad_alloc();
      };
      job.run(tk);
      EXPECT_EQ(tk.ReadControlText(job.status), platform::Utf8ToCp936("内存不足，未能处理完"));
      EXPECT_EQ(tk.ReadControlText(job.output), "");
      for (ControlId input : job.inputs) EXPECT_EQ(tk.ReadControlText(input), lines);
      for (ControlId control : job.own) EXPECT_TRUE(tk.IsEnabled(control));
      // The next run, with memory to spare, is a whole one.
      tk.on_append = nullptr;
      job.run(tk);
      EXPECT_EQ(tk.ReadControlText(job.status), platform::Utf8ToCp936("处理完成"));
      EXPECT_EQ(tk.ReadControlText(job.output), job.whole_output);
    }
  }
}

}  // namespace
}  // namespace jobs
