// Conversions between the tool's texts (code page 936 bytes) and the wide
// strings of the Windows API (UTF-16 in wchar_t). Line ends pass unchanged:
// the tool's multi-line texts hold CR LF, as Windows controls and the
// clipboard do. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

#include "text/text.h"

namespace win32 {

std::wstring ToWide(std::string_view cp936);
text::Text FromWide(std::wstring_view wide);
std::u16string ToU16(std::wstring_view wide);

}  // namespace win32
