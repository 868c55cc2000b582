/*
 * Converts between the client's local date-times and the service's ISO texts in UTC. It shifts by
 * the fixed offset both ways and checks every field of a text before reading it.
 */
#include "cloud/cloud_date.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

namespace cloud {

namespace {

using namespace std::chrono;

// The number written by exactly `width` decimal digits at `at`.
std::optional<int> DigitsAt(std::string_view text, size_t at, size_t width) {
  // A field that runs past the end, or holds any non-digit such as a sign or a blank, is no
  // number.
  if (at + width > text.size()) return std::nullopt;
  int value = 0;
  for (char c : text.substr(at, width)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool IsAt(std::string_view text, size_t at, char c) { return at < text.size() && text[at] == c; }

}  // namespace

text::Text IsoTextOfDate(DateTime local) {
  const sys_seconds utc{(local - kLocalOffset).time_since_epoch()};
  // floor rather than a cast, so a time before 1970 still finds the start of its own day.
  const sys_days day = floor<days>(utc);
  const year_month_day date{day};
  const hh_mm_ss<seconds> time{utc - day};
  char iso[64];
  // Local 2024-03-07 09:05:01 becomes UTC 01:05:01, written "2024-03-07T01:05:01.000Z".
  std::snprintf(iso, sizeof iso, "%04d-%02u-%02uT%02d:%02d:%02d.000Z", int(date.year()), unsigned(date.month()),
                unsigned(date.day()), int(time.hours().count()), int(time.minutes().count()),
                int(time.seconds().count()));
  return iso;
}

// The service's texts carry milliseconds and a zone after the seconds; all
// of that goes with the first ".", and a text without one is no date.
DateTime DateOfIsoText(std::string_view iso) {
  const size_t dot = iso.find('.');
  if (dot == std::string_view::npos) return kNoDate;
  std::string text(iso.substr(0, dot));
  std::replace(text.begin(), text.end(), 'T', ' ');
  // Only the "yyyy-MM-dd hh:mm:ss" shape has 19 characters, so "2024-3-7 1:05:01" fails here.
  if (text.size() != 19) return kNoDate;
  const auto year = DigitsAt(text, 0, 4), month = DigitsAt(text, 5, 2), day = DigitsAt(text, 8, 2);
  const auto hour = DigitsAt(text, 11, 2), minute = DigitsAt(text, 14, 2), second = DigitsAt(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return kNoDate;
  if (!IsAt(text, 4, '-') || !IsAt(text, 7, '-') || !IsAt(text, 10, ' ') || !IsAt(text, 13, ':') ||
      !IsAt(text, 16, ':')) {
    return kNoDate;
  }
  const year_month_day date{std::chrono::year(*year), std::chrono::month(unsigned(*month)),
                            std::chrono::day(unsigned(*day))};
  // date.ok() rejects days such as February 30. A text that reads "2024-03-07 01:05:01" comes back
  // as local 09:05:01.
  if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return kNoDate;
  return local_days{date} + hours(*hour) + minutes(*minute) + seconds(*second) + kLocalOffset;
}

}  // namespace cloud
