/*
 * Reads and writes the clipboard as UTF-16 text, opening it for `owner` and retrying while another
 * program holds it.
 */
#include "win32/clipboard.h"

#include <cstring>

#include "win32/wide_text.h"

namespace win32 {
namespace {

// Makes up to ten tries, 10 ms apart, so it gives up after about 100 ms.
bool Open(HWND owner) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (OpenClipboard(owner)) return true;
    Sleep(10);  // another program has it open for a moment
  }
  return false;
}

}  // namespace

void SetClipboardText(HWND owner, std::u16string_view text) {
  // One more unit for the terminating null CF_UNICODETEXT needs: three units take 8 bytes.
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!memory) return;
  auto* units = static_cast<char16_t*>(GlobalLock(memory));
  std::memcpy(units, text.data(), text.size() * sizeof(char16_t));
  units[text.size()] = u'\0';
  GlobalUnlock(memory);
  // No one took the block, so it is freed here.
  if (!Open(owner)) {
    GlobalFree(memory);
    return;
  }
  EmptyClipboard();
  if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);  // else the clipboard owns it
  CloseClipboard();
}

std::u16string ClipboardText(HWND owner) {
  if (!Open(owner)) return {};
  std::u16string text;
  if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* units = static_cast<const wchar_t*>(GlobalLock(memory))) {
      // wcsnlen caps the read at the block's size, so a text without a null ends at the block's
      // end.
      text = ToU16(std::wstring_view(units, wcsnlen(units, GlobalSize(memory) / sizeof(wchar_t))));
      GlobalUnlock(memory);
    }
  }
  CloseClipboard();
  return text;
}

}  // namespace win32
