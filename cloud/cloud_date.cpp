#include "cloud/cloud_date.h"

#include <cstdio>
#include <optional>

namespace cloud {

namespace {

using namespace std::chrono;

// The number written by exactly `width` decimal digits at `at`.
std::optional<int> DigitsAt(std::string_view text, size_t at, size_t width) {
  if (at + width > text.size()) return std::nullopt;
  int value = 0;
  for (char c : text.substr(at, width)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool IsAt(std::string_view text, size_t at, std::string_view set) {
  return at < text.size() && set.find(text[at]) != std::string_view::npos;
}

// Nothing, or "." and digits, then nothing or "Z".
bool IsSecondsTail(std::string_view tail) {
  if (!tail.empty() && tail.front() == '.') {
    size_t digits = 1;
    while (digits < tail.size() && tail[digits] >= '0' && tail[digits] <= '9') ++digits;
    if (digits == 1) return false;
    tail.remove_prefix(digits);
  }
  return tail.empty() || tail == "Z";
}

}  // namespace

text::Text IsoTextOfDate(DateTime local) {
  const sys_seconds utc{(local - kLocalOffset).time_since_epoch()};
  const sys_days day = floor<days>(utc);
  const year_month_day date{day};
  const hh_mm_ss<seconds> time{utc - day};
  char iso[64];
  std::snprintf(iso, sizeof iso, "%04d-%02u-%02uT%02d:%02d:%02d.000Z", int(date.year()), unsigned(date.month()),
                unsigned(date.day()), int(time.hours().count()), int(time.minutes().count()),
                int(time.seconds().count()));
  return iso;
}

DateTime DateOfIsoText(std::string_view iso) {
  const auto year = DigitsAt(iso, 0, 4), month = DigitsAt(iso, 5, 2), day = DigitsAt(iso, 8, 2);
  const auto hour = DigitsAt(iso, 11, 2), minute = DigitsAt(iso, 14, 2), second = DigitsAt(iso, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return kNoDate;
  if (!IsAt(iso, 4, "-") || !IsAt(iso, 7, "-") || !IsAt(iso, 10, "T ") || !IsAt(iso, 13, ":") ||
      !IsAt(iso, 16, ":") || !IsSecondsTail(iso.substr(19))) {
    return kNoDate;
  }
  const year_month_day date{std::chrono::year(*year), std::chrono::month(unsigned(*month)),
                            std::chrono::day(unsigned(*day))};
  if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return kNoDate;
  return local_days{date} + hours(*hour) + minutes(*minute) + seconds(*second) + kLocalOffset;
}

}  // namespace cloud
