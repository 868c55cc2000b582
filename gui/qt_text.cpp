#include "gui/qt_text.h"

#include "platform/code_page.h"
#include "toolkit/box_editor.h"

namespace gui {

std::u16string_view Utf16Of(const QString& string) {
  return std::u16string_view(reinterpret_cast<const char16_t*>(string.utf16()), size_t(string.size()));
}

QString QStringOf(std::u16string_view units) { return QString::fromUtf16(units.data(), qsizetype(units.size())); }

// Line ends as they are: only ToPlatformLines makes the box's CR LF the
// platform's LF.
QString ToQString(std::string_view text) {
  return QStringOf(toolkit::PlatformText(text, toolkit::PlatformLines::kCrLf));
}

text::Text FromQString(const QString& string) { return platform::Utf16ToCp936ByTable(Utf16Of(string)); }

QString ToPlatformLines(std::string_view text) {
  return QStringOf(toolkit::PlatformText(text, toolkit::PlatformLines::kLf));
}

}  // namespace gui
