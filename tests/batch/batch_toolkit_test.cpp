#include "batch/batch_toolkit.h"

#include <gtest/gtest.h>

#include "app/main_window_controls.h"

namespace batch {
namespace {

using namespace main_window;

// A job reads a row's ticks, a radio button and a separator for every line;
// the toolkit answers from its first read, which a tick set since (the
// controls set up before a job) makes it forget.
TEST(BatchToolkitTest, ReadsAgainAnswerAsTheControlsStand) {
  StreamedBox output(OutputForm{});
  BatchToolkit tk(kExtractionPage.output, output);
  const toolkit::ControlId row[] = {选择框1, 选择框2, 选择框3};
  EXPECT_EQ(tk.ReadTicks(row), 0b001u);  // the first column is ticked at the start
  EXPECT_TRUE(tk.IsTicked(单选框2));
  tk.SetTicked(选择框3, true);
  tk.SetTicked(单选框1, true);  // which clears the other of the pair
  EXPECT_EQ(tk.ReadTicks(row), 0b101u);
  EXPECT_EQ(tk.ReadTicks(std::span(row).first(2)), 0b01u);
  EXPECT_FALSE(tk.IsTicked(单选框2));

  tk.WriteControlText(kExtractionPage.old_separator, "|");
  toolkit::ControlTextCopy copy;
  EXPECT_EQ(tk.ReadControlTextAgain(kExtractionPage.old_separator, copy), "|");
  EXPECT_EQ(tk.ReadControlTextAgain(kExtractionPage.old_separator, copy), "|");
}

// An input handed over goes to the job's first read as it was given, its
// blocks shared rather than copied, and leaves the box empty.
TEST(BatchToolkitTest, AnInputHandedOverIsSharedWithTheFirstRead) {
  StreamedBox output(OutputForm{});
  BatchToolkit tk(kExtractionPage.output, output);
  const toolkit::SharedText::Block block = toolkit::SharedText::Own("a----b\r\n");
  tk.HandOver(kExtractionPage.input, toolkit::SharedText(std::vector{block}));
  const toolkit::SharedText read = tk.ReadControlTextShared(kExtractionPage.input);
  ASSERT_EQ(read.Blocks().size(), 1u);
  EXPECT_EQ(read.Blocks()[0].bytes.data(), block.bytes.data());
  EXPECT_EQ(tk.ReadControlText(kExtractionPage.input), "");
}

}  // namespace
}  // namespace batch
