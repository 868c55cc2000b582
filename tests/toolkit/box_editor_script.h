// One sequence of what users do in a multi-line box — typing, move keys with
// and without Shift, Backspace and Delete, copy, cut and paste, and a paste
// and a copy large enough to convert on a worker — driven through the shared
// box editor, and what the box must hold after each step. Every front end's
// test runs it with its own box (its surface, its clipboard, its event loop)
// and compares with the same expected steps, so the front ends cannot drift.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "toolkit/box_editor.h"

namespace toolkit::testing {

// The box after a step: the model's text, the caret and the clipboard's text
// as a box would hold it (code page 936, CR LF), whatever the platform's
// line ends on the clipboard.
struct BoxState {
  std::string text;
  size_t caret;
  std::string clipboard;
  bool operator==(const BoxState&) const = default;
};

// What a front end's test gives the script: its box's editor, how to read
// the model's text and the platform's clipboard, how to put a text on that
// clipboard as another program would, and how to let its event loop run
// until the box has taken in everything (learnt the model, landed workers).
struct BoxUnderTest {
  BoxEditor& editor;
  std::function<std::string()> model_text;
  std::function<std::u16string()> clipboard;
  std::function<void(const std::u16string&)> set_clipboard;
  std::function<void()> settle;
};

// Large enough for the worker's path (a million UTF-16 units and more).
inline std::u16string LargeText() {
  std::u16string text;
  for (int i = 0; text.size() < (1u << 20) + 1000; ++i) text += u"13800000000----张三\n" + std::u16string(1, u'a' + i % 26);
  return text;
}

inline std::string Cp936(const char* utf8) { return platform::Utf8ToCp936(utf8); }

struct BoxStep {
  const char* what;
  std::function<void(BoxUnderTest&)> act;
  std::function<BoxState()> expected;
};

inline std::vector<BoxStep> BoxEditorScript() {
  const std::string large = BoxLines(LargeText());
  auto state = [](const char* text, size_t caret, const char* clipboard) {
    return [=] { return BoxState{Cp936(text), caret, Cp936(clipboard)}; };
  };
  return {
      {"typing, line ends as LF",
       [](BoxUnderTest& box) {
         box.set_clipboard(u"");
         box.editor.Type(u"甲乙\nab");
       },
       state("甲乙\r\nab", 8, "")},
      {"Shift+Home selects to the line start; copy",
       [](BoxUnderTest& box) {
         box.editor.Move(BoxKey::kLineStart, true);
         box.editor.Copy();
       },
       state("甲乙\r\nab", 6, "ab")},
      {"End, then Up keeps the column",
       [](BoxUnderTest& box) {
         box.editor.Move(BoxKey::kLineEnd, false);
         box.editor.Move(BoxKey::kPreviousLine, false);
       },
       state("甲乙\r\nab", 2, "ab")},
      {"Right past a double-byte character, Down to the end of the shorter line",
       [](BoxUnderTest& box) {
         box.editor.Move(BoxKey::kNextChar, false);
         box.editor.Move(BoxKey::kNextLine, false);
       },
       state("甲乙\r\nab", 8, "ab")},
      {"Ctrl+Home, then Shift+Right takes a double-byte character whole",
       [](BoxUnderTest& box) {
         box.editor.Move(BoxKey::kTextStart, false);
         box.editor.Move(BoxKey::kNextChar, true);
       },
       state("甲乙\r\nab", 2, "ab")},
      {"cut", [](BoxUnderTest& box) { box.editor.Cut(); }, state("乙\r\nab", 0, "甲")},
      {"paste at the end of the text", [](BoxUnderTest& box) {
         box.editor.Move(BoxKey::kTextEnd, false);
         box.editor.Paste();
       },
       state("乙\r\nab甲", 8, "甲")},
      {"Backspace takes a double-byte character, Delete at the end nothing",
       [](BoxUnderTest& box) {
         box.editor.Backspace();
         box.editor.Delete();
       },
       state("乙\r\nab", 6, "甲")},
      {"Return, then Backspace over the line end",
       [](BoxUnderTest& box) {
         box.editor.NewLine();
         box.editor.Backspace();
       },
       state("乙\r\nab", 6, "甲")},
      {"Up to a shorter line, Delete joins the lines",
       [](BoxUnderTest& box) {
         box.editor.Move(BoxKey::kPreviousLine, false);
         box.editor.Delete();
       },
       state("乙ab", 2, "甲")},
      {"another program's text pasted over a selection",
       [](BoxUnderTest& box) {
         box.set_clipboard(u"x\r\ny\rz");
         box.editor.Move(BoxKey::kTextEnd, true);
         box.editor.Paste();
       },
       state("乙x\r\ny\r\nz", 9, "x\r\ny\r\nz")},
      {"a large paste converts on a worker and lands whole",
       [](BoxUnderTest& box) {
         box.set_clipboard(LargeText());
         box.editor.SelectAll();
         box.editor.Paste();
       },
       [large] { return BoxState{large, large.size(), large}; }},
      {"a large copy converts on a worker; the paste asked for meanwhile waits for it",
       [](BoxUnderTest& box) {
         box.set_clipboard(u"-");
         box.editor.SelectAll();
         box.editor.Copy();
         box.editor.Move(BoxKey::kTextStart, false);
         box.editor.Paste();
       },
       [large] { return BoxState{large + large, large.size(), large}; }},
  };
}

// Runs the script on `box`; what each step left, in order.
inline std::vector<BoxState> RunBoxEditorScript(BoxUnderTest& box) {
  std::vector<BoxState> seen;
  box.settle();  // the box has learnt the model's text, as once shown
  for (const BoxStep& step : BoxEditorScript()) {
    step.act(box);
    box.settle();
    seen.push_back({box.model_text(), box.editor.Caret(), BoxLines(box.clipboard())});
  }
  return seen;
}

inline std::vector<BoxState> ExpectedBoxStates() {
  std::vector<BoxState> expected;
  for (const BoxStep& step : BoxEditorScript()) expected.push_back(step.expected());
  return expected;
}

}  // namespace toolkit::testing
