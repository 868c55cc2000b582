// Whether a Windows icon is the tool's own, drawn for `size` pixels: that
// size, and the key field, a record's field and the background in their
// colours where the drawing (packaging/qxtxt.svg) puts them. For the tests
// of the Windows programs; any thread.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

namespace win32_test {

::testing::AssertionResult IsToolIcon(HICON icon, int size);

}  // namespace win32_test
