/*
 * Checks WithCrLfLineEnds against the in-memory toolkit's multi-line box, whose stored text after
 * a write is the reference, and that a text already in CRLF form comes back in the same storage.
 */
#include "app/toolkit/line_ends.h"

#include <gtest/gtest.h>

#include "app/toolkit/in_memory_toolkit.h"
#include "app/windows/main_window_controls.h"
#include "app/windows/tool_windows.h"

namespace toolkit {
namespace {

TEST(WithCrLfLineEnds, HoldsWhatAMultiLineBoxHoldsAfterTheWrite) {
  for (const char* text : {"", "a\r\nb", "a\r\nb\r\n", "a\nb\n", "a\rb\r", "\r\n\r", "\n\r", "\r\r\n\n", "\xD6\r\n",
                           "\x81\n", "x\r\n\r\ny"}) {
    InMemoryToolkit window{windows::ToolWindows()};
    window.WriteControlText(main_window::编辑框_提取_输入, text);
    EXPECT_EQ(WithCrLfLineEnds(text), window.ReadControlText(main_window::编辑框_提取_输入)) << text;
  }
}

TEST(WithCrLfLineEnds, KeepsTheStorageOfATextThatHasOnlyCrLf) {
  // A 1000-byte text lives in heap storage, so equal data() pointers show the buffer was moved
  // through rather than copied.
  text::Text text(1000, 'x');
  text += "\r\n";
  const char* storage = text.data();
  text::Text same = WithCrLfLineEnds(std::move(text));
  EXPECT_EQ(same.data(), storage);
}

}  // namespace
}  // namespace toolkit
