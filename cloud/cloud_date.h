// Date values of the cloud service and the client's local time.
//
// The service keeps dates as ISO 8601 texts in UTC ("2024-03-07T01:05:01.000Z").
// The client's date-times are local time, and local time is UTC+8 whatever
// the machine's time zone says: a date-time is written 8 hours earlier and
// read back 8 hours later. Whole seconds only; milliseconds are written as
// ".000" and dropped when read.
//
// Contract: pure functions, any thread; results are new values.
#pragma once

#include <chrono>
#include <string_view>

#include "text/text.h"

namespace cloud {

// A local date-time (UTC+8) to the second.
using DateTime = std::chrono::local_seconds;

// What a date reads as when its text is empty or not a date-time:
// 1970-01-01 00:00:00, no offset added.
inline constexpr DateTime kNoDate{};

inline constexpr std::chrono::hours kLocalOffset{8};

// "yyyy-MM-ddThh:mm:ss.000Z" of `local` - 8 hours; years below 1000 are
// padded to four digits.
text::Text IsoTextOfDate(DateTime local);

// The date-time of an ISO text as the service writes it, plus 8 hours: every
// "T" becomes " " and only the part before the first "." counts, which must
// read "yyyy-MM-dd hh:mm:ss" (so "2024-03-07T01:05:01.000Z" and
// "2024-03-07T01:05:01.000+08:00" read alike, and a text without "." is no
// date). kNoDate for any other text, an impossible date or time included.
DateTime DateOfIsoText(std::string_view iso);

}  // namespace cloud
