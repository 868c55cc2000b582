/*
 * Checks FormatDateTime's pattern letters and its default pattern.
 */
#include "update/date_time_format.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatDateTime, LettersReplacedOneAfterTheOther) {
  const platform::LocalDateTime when{2024, 3, 7, 9, 5, 1};
  struct Case {
    const char* pattern;
    const char* expected;
  } cases[] = {
      {"_Y_M_D_H_I_S_", "_2024_03_07_09_05_01_"},
      {"Y-M-D H:I:S", "2024-03-07 09:05:01"},
      {"y/m/d h.i.s", "2024/03/07 09.05.01"},
      {"YY", "20242024"},
      {"date", "07ate"},  // the letters of a word are replaced too
  };
  for (const Case& c : cases) EXPECT_EQ(update::FormatDateTime(when, c.pattern), c.expected) << c.pattern;
  EXPECT_EQ(update::FormatDateTime(when), "2024-03-07 09:05:01");
  // Year 999 is written without padding to four digits, while the other fields keep two digits.
  EXPECT_EQ(update::FormatDateTime({999, 12, 31, 23, 59, 59}, "Y M D H I S"), "999 12 31 23 59 59");
}

}  // namespace
