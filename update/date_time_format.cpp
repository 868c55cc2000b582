/*
 * Builds date-time text by running the pattern through six passes, one per field in a fixed letter
 * order. Each pass rewrites the whole text, but every replacement is made only of digits, so a
 * later pass never touches what an earlier one wrote.
 */
#include "update/date_time_format.h"

#include <cctype>
#include <string>

namespace update {

namespace {

// Puts a zero in front and keeps the last two characters: 5 gives "05", 12 gives "12".
text::Text TwoDigits(int number) {
  const std::string text = "0" + std::to_string(number);
  return text.substr(text.size() - 2);
}

void ReplaceLetter(text::Text& text, char letter, const text::Text& by) {
  text::Text result;
  for (char c : text) {
    // The byte is upper-cased and compared with the upper-case letter, so 'y' and 'Y' both match.
    if (std::toupper(static_cast<unsigned char>(c)) == letter) {
      result += by;
    } else {
      result += c;
    }
  }
  text = std::move(result);
}

}  // namespace

text::Text FormatDateTime(const platform::LocalDateTime& when, std::string_view pattern) {
  text::Text text(pattern);
  ReplaceLetter(text, 'Y', std::to_string(when.year));
  ReplaceLetter(text, 'M', TwoDigits(when.month));
  ReplaceLetter(text, 'D', TwoDigits(when.day));
  ReplaceLetter(text, 'H', TwoDigits(when.hour));
  ReplaceLetter(text, 'I', TwoDigits(when.minute));
  ReplaceLetter(text, 'S', TwoDigits(when.second));
  return text;
}

}  // namespace update
