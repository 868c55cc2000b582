#include "toolkit/line_ends.h"

#include <gtest/gtest.h>

#include <random>

#include "toolkit/in_memory_toolkit.h"
#include "app/main_window_controls.h"
#include "app/tool_windows.h"

namespace toolkit {
namespace {

TEST(WithCrLfLineEnds, HoldsWhatAMultiLineBoxHoldsAfterTheWrite) {
  for (const char* text : {"", "a\r\nb", "a\r\nb\r\n", "a\nb\n", "a\rb\r", "\r\n\r", "\n\r", "\r\r\n\n", "\xD6\r\n",
                           "\x81\n", "x\r\n\r\ny"}) {
    InMemoryToolkit window{app::ToolWindows()};
    window.WriteControlText(main_window::编辑框_提取_输入, text);
    EXPECT_EQ(WithCrLfLineEnds(text), window.ReadControlText(main_window::编辑框_提取_输入)) << text;
  }
}

TEST(WithCrLfLineEnds, KeepsTheStorageOfATextThatHasOnlyCrLf) {
  text::Text text(1000, 'x');
  text += "\r\n";
  const char* storage = text.data();
  text::Text same = WithCrLfLineEnds(std::move(text));
  EXPECT_EQ(same.data(), storage);
}

// An empty append between a CR and the LF after it changes nothing: the two
// still make one line end, not two.
TEST(AppendLines, AnEmptyPieceKeepsTheCrWaitingForItsLf) {
  text::Text box;
  bool ends_with_lone_cr = false;
  for (std::string_view piece : {"a\r", "", "\nb"}) AppendLines(box, piece, ends_with_lone_cr);
  EXPECT_EQ(box, "a\r\nb");
}

// The plain rule, a byte at a time: CR LF, a lone CR and a lone LF each
// become CR LF.
text::Text CrLfByTheRule(std::string_view text) {
  text::Text out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') {
      out += text[i];
      continue;
    }
    out += "\r\n";
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

// Texts of every length around the sizes the scans work in (16-byte blocks,
// pages of 4096), line ends of every kind anywhere: mostly CR LF, now and
// then one lone CR or LF, at the start, the end or a block's edge. Written
// whole, and appended in random pieces, the box holds what the rule gives.
TEST(LineEnds, MatchTheRuleOnRandomTexts) {
  std::mt19937 random(1310);
  for (int round = 0; round < 3000; ++round) {
    const size_t size = round < 100 ? size_t(round) : random() % (round % 10 == 0 ? 9000 : 80);
    const bool lone_ends = random() % 2 == 0;  // else CR LF only, but for at most one
    text::Text text;
    while (text.size() < size) {
      switch (random() % 12) {
        case 0: text += "\r\n"; break;
        case 1: text += lone_ends && random() % 8 == 0 ? '\r' : 'a'; break;
        case 2: text += lone_ends && random() % 8 == 0 ? '\n' : '\xD6'; break;
        default: text += char('0' + random() % 10); break;
      }
    }
    if (!lone_ends && !text.empty() && random() % 2 == 0) text.insert(random() % text.size(), 1, "\r\n"[random() % 2]);
    if (round % 7 == 0 && !text.empty()) text[random() % text.size()] = '\0';
    const text::Text expected = CrLfByTheRule(text);
    ASSERT_EQ(WithCrLfLineEnds(text), expected) << "round " << round;
    const bool no_zero = text.find('\0') == text::Text::npos;
    ASSERT_EQ(HasOnlyCrLfLineEndsAndNoZero(text), expected == text && no_zero) << "round " << round;
    text::Text appended;
    bool ends_with_lone_cr = false;
    for (size_t at = 0; at < text.size();) {
      const size_t length = std::min(text.size() - at, size_t(random() % 20));
      AppendLines(appended, std::string_view(text).substr(at, length), ends_with_lone_cr);
      at += length;
    }
    ASSERT_EQ(appended, expected) << "round " << round;
  }
}

}  // namespace
}  // namespace toolkit
