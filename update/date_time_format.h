// Dates and times as text, for backup names and logs.
//
// FormatDateTime replaces, one letter after the other and each over the
// whole text, every "Y" (any case) with the year, then "M" with the month,
// "D" the day, "H" the hour (0-23), "I" the minute and "S" the second, the
// last five as two digits. 7 March 2024 09:05:01 with "_Y_M_D_H_I_S_" gives
// "_2024_03_07_09_05_01_". Pure function, any thread.
#pragma once

#include <string_view>

#include "text/text.h"
#include "platform/clock.h"

namespace update {

text::Text FormatDateTime(const platform::LocalDateTime& when, std::string_view pattern = "Y-M-D H:I:S");

}  // namespace update
