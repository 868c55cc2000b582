/*
 * Converts between the tool's code page 936 texts and the wide strings of the Windows API by way
 * of char16_t UTF-16, copying between wchar_t and char16_t one unit at a time.
 */
#include "win32/wide_text.h"

#include "platform/code_page.h"

namespace win32 {

// FromU16 and ToU16 copy unit for unit, which only holds while the two types have one size.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "the Windows API's wide characters are UTF-16 units");

namespace {

std::wstring FromU16(const std::u16string& units) { return std::wstring(units.begin(), units.end()); }

}  // namespace

std::wstring ToWide(std::string_view cp936) { return FromU16(platform::Cp936ToUtf16(cp936)); }

text::Text FromWide(std::wstring_view wide) { return platform::Utf16ToCp936(ToU16(wide)); }

std::u16string ToU16(std::wstring_view wide) { return std::u16string(wide.begin(), wide.end()); }

}  // namespace win32
