/*
 * Checks MergeTexts, which pairs each text-1 line with the text-2 line that has the same key and
 * writes the ticked columns of both to the merge output, one line per text-1 line. Merge fills
 * every control the job reads, runs the job on the merge page and reads the output back. The
 * tables pin down column layout and key matching. The RecordingToolkit tests check which controls
 * the job disables and that it reads its settings again for each line.
 */
#include "jobs/merge_texts.h"

#include <gtest/gtest.h>

#include "app/main_window_controls.h"
#include "app/tool_windows.h"
#include "platform/code_page.h"
#include "tests/jobs/recording_toolkit.h"

namespace jobs {
namespace {

using namespace main_window;

// Defaults: text-1 column 1 and text-2 columns 2 to 4 are ticked, and 单选框2 is chosen, which puts
// text-2 columns before text 1's.
struct Settings {
  std::vector<int> columns1 = {1};        // text-1 columns ticked
  std::vector<int> columns2 = {2, 3, 4};  // text-2 columns ticked
  bool text1_first = false;
  std::string old_sep = "----", new_sep = "----";
};

std::string Merge(toolkit::InMemoryToolkit& tk, std::string text1, std::string text2, const Settings& s = {}) {
  for (int n = 1; n <= 10; ++n) {
    auto has = [n](const std::vector<int>& v) { return std::find(v.begin(), v.end(), n) != v.end(); };
    // Column n is the check box tagged 10 + n for text 1 and 20 + n for text 2, so n = 3 sets tags
    // 13 and 23. Every tag is set on or off, so no tick carries over from an earlier call.
    tk.SetTicked(tk.FindControlByTag(main_window::kWindow, 10 + n).control, has(s.columns1));
    tk.SetTicked(tk.FindControlByTag(main_window::kWindow, 20 + n).control, has(s.columns2));
  }
  tk.SetTicked(s.text1_first ? 单选框1 : 单选框2, true);
  tk.WriteControlText(编辑框_合并_输入1, text1);
  tk.WriteControlText(编辑框_合并_输入2, text2);
  tk.WriteControlText(编辑框_提取_分隔符旧1, s.old_sep);
  tk.WriteControlText(编辑框_提取_分隔符新1, s.new_sep);
  MergeTexts(tk, kMergePage);
  return tk.ReadControlText(编辑框_合并_输出1);
}

// In the first case the key k comes first, then text-2 columns 2 and 4 (b2, b4), then text-1
// columns 2 and 3 (a2, a3), all joined by the new separator.
TEST(MergeTexts, Layouts) {
  const std::string t1 = "k----a2----a3\r\n";
  const std::string t2 = "k----b2----b3----b4\r\n";
  struct Case {
    Settings settings;
    std::string output;
  } cases[] = {
      {{{1, 2, 3}, {2, 4}, false}, "k----b2----b4----a2----a3\r\n"},
      {{{2, 3}, {2, 4}, false}, "----a2----a3\r\n"},  // no key written: no text-2 columns
      {{{1, 2, 3}, {2, 4}, true}, "k----a2----a3----b2----b4\r\n"},
      {{{2, 3}, {2, 4}, true}, "----a2----a3----b2----b4\r\n"},
      {{{1}, {1, 2}, false}, "k----b2\r\n"},          // 选择框21 adds nothing
      {{{1}, {5, 10}, false}, "k\r\n"},               // beyond the partner's fields
  };
  for (const auto& c : cases) {
    toolkit::InMemoryToolkit tk{app::ToolWindows()};
    EXPECT_EQ(Merge(tk, t1, t2, c.settings), c.output);
  }
}

// A text-1 line with no partner in text 2 keeps only its own columns, so z----2 gives z.
TEST(MergeTexts, Keys) {
  struct Case {
    std::string text1, text2, output;
    Settings settings;
  } cases[] = {
      {"", "k----x", "", {}},
      {"k----1\r\nz----2\r\n", "k----old\r\nk----new\r\nq----x\r\n", "k----new\r\nz\r\n", {}},  // the later line wins
      {"----a\r\n", "----b\r\n", "\r\n", {}},        // empty keys never match
      {"k\r\n", "k\r\n", "k\r\n", {}},               // a text-2 line without separator has an empty key
      {"k\r\n", "k----b\r\n", "k----b\r\n", {}},     // a whole text-1 line is its key
      {"ABC\r\n", "abc----b\r\n", "ABC\r\n", {}},    // keys compare byte for byte
      {"\r\nk\r\n", "k----b\r\n", "\r\nk----b\r\n", {{1}, {2}, true}},  // an empty line in text 1
      {"k----a\r\n", "k----b\r\n", "k----a\r\n", {{1, 2}, {2}, false, "", "----"}},  // empty separator
      {"\xD6\xD0----1\r\n", "\xD6\xD0----\xCE\xC4\r\n", "\xD6\xD0|\xCE\xC4\r\n", {{1}, {2}, false, "----", "|"}},
  };
  for (const auto& c : cases) {
    toolkit::InMemoryToolkit tk{app::ToolWindows()};
    EXPECT_EQ(Merge(tk, c.text1, c.text2, c.settings), c.output) << c.text1 << " / " << c.text2;
  }
}

// The job disables 按钮9 and its three edit boxes in that order, then enables them again in the same
// order.
TEST(MergeTexts, DisablesItsFourControlsAndEndsWithStatus) {
  RecordingToolkit tk;
  Merge(tk, "k", "k----b");
  std::vector<std::pair<toolkit::ControlId, bool>> expected = {
      {按钮9, false}, {编辑框_合并_输入1, false}, {编辑框_合并_输入2, false}, {编辑框_合并_输出1, false},
      {按钮9, true},  {编辑框_合并_输入1, true},  {编辑框_合并_输入2, true},  {编辑框_合并_输出1, true}};
  EXPECT_EQ(tk.enabled_changes, expected);
  EXPECT_EQ(tk.ReadControlText(透明标签9), platform::Utf8ToCp936("处理完成"));
}

TEST(MergeTexts, ReadsTheRadioButtonsAgainForEveryLine) {
  RecordingToolkit tk;
  int old_separator_reads = 0;
  tk.on_read = [&](RecordingToolkit& self, toolkit::ControlId control) {
    // Reads: the text-2 line (1), text-1 line 1 (2), its partner (3), text-1 line 2 (4).
    if (control == 编辑框_提取_分隔符旧1 && ++old_separator_reads == 4) self.SetTicked(单选框1, true);
  };
  EXPECT_EQ(Merge(tk, "k----a\r\nk----a\r\n", "k----b\r\n", {{1, 2}, {2}, false}),
            "k----b----a\r\nk----a----b\r\n");
}

}  // namespace
}  // namespace jobs
