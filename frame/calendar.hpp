// The month lengths of the Gregorian calendar, shared by the survey records, the instrument
// readers and the date fields of the dialogs.
//
// Plain C++ without Qt; a pure function, any thread.
#pragma once

namespace trx {

// Days of a month of the Gregorian calendar (leap years: every fourth year, except centuries
// not divisible by 400): 28 to 31 for month 1..12 of any year, 0 for any other month.
constexpr int days_in_month(int year, int month) noexcept {
  constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : lengths[month - 1];
}

}  // namespace trx
