// The Windows clipboard as text: CF_UNICODETEXT, whose line ends are CR LF,
// as the tool's multi-line texts hold them.
//
// Threads: the user-interface thread (the clipboard is opened for `owner`, a
// window of that thread). Failure: a clipboard another program holds open
// is tried a few times; then nothing is set, or the empty text is read.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace win32 {

// Replaces the clipboard's content by `text`.
void SetClipboardText(HWND owner, std::u16string_view text);
// The clipboard's text, or the empty text when it holds none.
std::u16string ClipboardText(HWND owner);

}  // namespace win32
