#include "gui/qt_text.h"

#include <algorithm>

#include "toolkit/line_ends.h"
#include "platform/code_page.h"

namespace gui {

QString ToQString(std::string_view text) {
  // A large text (a copied box) goes through the code page table, straight
  // into the string; the table is not worth making for captions.
  constexpr size_t kTableWorth = 64 << 10;
  if (text.size() >= kTableWorth) {
    QString string(qsizetype(text.size()), Qt::Uninitialized);
    string.truncate(qsizetype(platform::Cp936ToUtf16ByTable(text, reinterpret_cast<char16_t*>(string.data()))));
    return string;
  }
  std::u16string units = platform::Cp936ToUtf16(text);
  return QString::fromUtf16(units.data(), qsizetype(units.size()));
}

namespace {

text::Text Cp936Of(QStringView string) {
  return platform::Utf16ToCp936ByTable(std::u16string_view(string.utf16(), size_t(string.size())));
}

}  // namespace

text::Text FromQString(const QString& string) { return Cp936Of(string); }

void AppendAsBoxLines(text::Text& out, QStringView string, bool& ends_with_lone_cr) {
  constexpr qsizetype kPart = 1 << 20;
  while (!string.isEmpty()) {
    qsizetype part = std::min(kPart, string.size());
    if (part < string.size() && string[part - 1].isHighSurrogate()) ++part;  // a pair stays whole
    toolkit::AppendLines(out, Cp936Of(string.first(part)), ends_with_lone_cr);
    string = string.sliced(part);
  }
}

QString ToPlatformLines(std::string_view text) {
  QString string = ToQString(text);
  // One pass that drops the CR of every CR LF: replacing them one by one
  // would move the rest of a large text once per line.
  QChar* out = string.data();
  const QChar* end = out + string.size();
  for (const QChar* in = out; in < end; ++in) {
    if (*in == u'\r' && in + 1 < end && in[1] == u'\n') continue;
    *out++ = *in;
  }
  string.truncate(out - string.data());
  return string;
}

}  // namespace gui
