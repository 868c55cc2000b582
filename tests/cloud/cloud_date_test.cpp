/*
 * Checks conversion between cloud::DateTime, which holds local time, and the service's ISO text in
 * UTC. The cases show local time is UTC+8: writing subtracts 8 hours, even across a day, a leap
 * day, a month and a year. Reading must give the same local time back, tolerate extra text after
 * the first dot, and turn any malformed or out-of-range text into kNoDate.
 */
#include "cloud/cloud_date.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;

cloud::DateTime Local(int y, unsigned mo, unsigned d, int h, int mi, int s) {
  // Builds a local time with no check that the day exists; each case below uses valid dates.
  return local_days{year(y) / mo / d} + hours(h) + minutes(mi) + seconds(s);
}

TEST(CloudDate, WrittenAsUtcAndReadBackAsLocalTime) {
  struct Case {
    cloud::DateTime local;
    const char* iso;
  } cases[] = {
      {Local(2024, 3, 7, 9, 5, 1), "2024-03-07T01:05:01.000Z"},
      {Local(2024, 3, 1, 5, 0, 0), "2024-02-29T21:00:00.000Z"},
      {Local(2025, 1, 1, 7, 59, 59), "2024-12-31T23:59:59.000Z"},
      {Local(2024, 12, 31, 23, 59, 59), "2024-12-31T15:59:59.000Z"},
      {Local(999, 6, 1, 8, 0, 0), "0999-06-01T00:00:00.000Z"},
  };
  // Each case must hold both ways: writing gives the text, and reading the text gives the time
  // back.
  for (const auto& c : cases) {
    EXPECT_EQ(cloud::IsoTextOfDate(c.local), c.iso);
    EXPECT_EQ(cloud::DateOfIsoText(c.iso), c.local) << c.iso;
  }
}

// Only the part before the first "." is read, with "T" taken for " ".
TEST(CloudDate, OtherSpellingsOfTheSameTime) {
  const cloud::DateTime expected = Local(2024, 3, 7, 9, 5, 1);
  for (const char* iso : {"2024-03-07T01:05:01.123Z", "2024-03-07 01:05:01.5", "2024-03-07T01:05:01.000",
                          "2024-03-07T01:05:01.000+08:00", "2024-03-07T01:05:01.000Zjunk", "2024-03-07T01:05:01.",
                          "2024-03-07T01:05:01.Z", "2024-03-07T01:05:01.0.0"}) {
    // Every fraction and suffix is dropped, so all these spellings read as 09:05:01 local.
    EXPECT_EQ(cloud::DateOfIsoText(iso), expected) << iso;
  }
}

TEST(CloudDate, EmptyOrMalformedTextsReadAsNoDate) {
  // Rejected texts include those with no dot, single-digit or two-digit-year fields, a leading
  // space, month 13, Feb 29 in 2023, hour 24, and minute or second 60.
  for (const char* iso : {"", "null", "2024-03-07", "2024-03-07T01:05", "2024-03-07T01:05.000Z",
                          "2024-03-07T01:05:01Z", "2024-03-07T01:05:01", "2024-03-07T01:05:01+08:00",
                          "2024-03-07X01:05:01.000Z", "2024/03/07T01:05:01.000Z",
                          "2024-13-07T01:05:01.000Z", "2023-02-29T01:05:01.000Z", "2024-03-07T24:00:00.000Z",
                          "2024-03-07T01:60:01.000Z", "2024-03-07T01:05:60.000Z", "24-03-07T01:05:01.000Z",
                          "2024-3-7T1:5:1.000Z", " 2024-03-07T01:05:01.000Z", "2024-03-07T01:05:01 .000Z",
                          ".2024-03-07T01:05:01.000Z"}) {
    EXPECT_EQ(cloud::DateOfIsoText(iso), cloud::kNoDate) << iso;
  }
  // Adding kLocalOffset undoes the shift that IsoTextOfDate applies, so kNoDate itself writes as
  // the Unix epoch.
  EXPECT_EQ(cloud::IsoTextOfDate(cloud::kNoDate + cloud::kLocalOffset), "1970-01-01T00:00:00.000Z");
}

}  // namespace
