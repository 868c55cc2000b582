#include "gui/qt_text.h"

#include "platform/code_page.h"

namespace gui {

QString ToQString(std::string_view text) {
  std::u16string units = platform::Cp936ToUtf16(text);
  return QString::fromUtf16(units.data(), qsizetype(units.size()));
}

text::Text FromQString(const QString& string) {
  // Through UTF-8, whose conversion to the code page is a table walk, and
  // Qt's to UTF-8 as fast: a pasted 175 MB text converts at memory speed.
  const QByteArray utf8 = string.toUtf8();
  return platform::Utf8ToCp936(std::string_view(utf8.constData(), size_t(utf8.size())));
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
