// The coefficient files of the program folder: their header (epoch, model name, release
// date), the list of them newest first, the choice of a file for a survey date, the decimal
// year of a date, and the text of a file's item in the WMM dialog's list.
//
// Plain C++ without Qt; plain functions over the caller's values, any thread. Listing reads
// the folder; a file that cannot be read or whose first line lacks one of the five header
// items is left out without a message, as the list only offers what can be chosen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trx {

inline constexpr int kMaxCofFiles = 30;

// One coefficient file as its first line describes it.
struct CofEntry final {
  float epoch = 0.0f;              // decimal year of the model
  std::int32_t release_month = 0;  // release date
  std::int32_t release_day = 0;
  std::int32_t release_year = 0;
  std::string model_name;  // at most 16 characters ("WMM-2020")
  std::string file_name;   // without folder, at most 128 characters
};

// Reads the header items from the first line of a coefficient file ("2020.0 WMM-2020
// 12/10/2019"; "/" counts as a separator): epoch, model name, month, day, year. False when
// one of the five is missing or does not read; entry is then unchanged.
bool read_cof_header(std::string_view first_line, std::string_view file_name, CofEntry& entry);

// Orders entries by release date (year, month, day), newest first; equal dates keep their
// order.
void sort_cof_files(std::vector<CofEntry>& list);

// Replaces list with the entries of the "*.cof" files (any case, "WMM.COF" too) of the folder
// (ending in "/"), taking the first 30 readable ones in name order, then sorts them. Returns
// the number of entries kept (0 to 30).
int list_cof_files(const std::string& folder, std::vector<CofEntry>& list);

// The file chosen for a date. `choice` 0 takes the first entry (newest first) released
// strictly before the date; when none is, the oldest entry is taken and `fallback` is set
// so that the caller can say so. `choice` i >= 1 takes entry i. index is -1 for an empty list
// or a choice outside it.
struct CofChoice final {
  int index = -1;         // 0-based position in the list
  bool fallback = false;  // no entry was released before the date
};
CofChoice choose_cof(const std::vector<CofEntry>& list, int choice, int year, int month, int day);

// Decimal year of a date as the model dialog computes it: year + (days of the months before
// the month + day) / 365, with February of 28 days in every year (1 January 2020 gives
// 2020 + 1/365, 31 December 2020 gives 2021.0). Month outside 1..12 counts as 1..12 clamped.
float decimal_year(int year, int month, int day);

// The list item of an entry: the model name padded with blanks to 16 characters, then
// "mm/dd/yyyy" ("WMM-2015        12/15/2014").
std::string cof_item_text(const CofEntry& entry);

}  // namespace trx
