// UTF-8 text as the wide strings the Windows API takes (UTF-16 in wchar_t),
// for Windows code only (platform's *_win.cpp files, the Win32 toolkit and
// its tests). Pure function, any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace platform {

inline std::wstring Wide(std::string_view utf8) {
  const std::u16string units = Utf8ToUtf16(utf8);
  return std::wstring(units.begin(), units.end());
}

}  // namespace platform
