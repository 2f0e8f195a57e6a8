/*
 * Reads the header line of each coefficient file in a folder, keeps the readable ones, sorts them
 * newest first and picks one for a survey date. list_cof_files drives the flow: first_line_of
 * reads a file's first line, read_cof_header parses it into a CofEntry, and sort_cof_files orders
 * the result. choose_cof and cof_item_text then work on that sorted list, and released_before is
 * the single date comparison that both sorting and choosing use. decimal_year converts a survey
 * date for the model.
 */
#include "app/coflist.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>

#include "frame/freeform.hpp"
#include "frame/util.hpp"

namespace trx {
namespace {

constexpr std::size_t kHeaderLineMax = 260;

// The first line of a file, cut at kHeaderLineMax characters; false when it cannot be read.
bool first_line_of(const std::string& path, std::string& line) {
  // Binary mode keeps any carriage return in the buffer, where find_first_of below cuts it off.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::array<char, kHeaderLineMax> buffer{};
  // A file shorter than the buffer still reports its bytes through gcount. An empty file gives an
  // empty line and true, and read_cof_header then rejects it.
  in.read(buffer.data(), buffer.size());
  const auto got = static_cast<std::size_t>(in.gcount());
  line.assign(buffer.data(), got);
  const auto end = line.find_first_of("\r\n");
  if (end != std::string::npos) line.resize(end);
  return true;
}

// Compares year, then month, then day, strictly. An entry from the same day is not before.
bool released_before(const CofEntry& e, int year, int month, int day) {
  if (e.release_year != year) return e.release_year < year;
  if (e.release_month != month) return e.release_month < month;
  return e.release_day < day;
}

std::string two_digits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

}  // namespace

bool read_cof_header(std::string_view first_line, std::string_view file_name, CofEntry& entry) {
  std::string line(first_line);
  // Turning slashes into blanks lets a date such as 12/10/2019 be read as three separate integers.
  std::replace(line.begin(), line.end(), '/', ' ');
  CofEntry e;
  // Parsing fills a fresh entry, so the caller's entry is only replaced on success.
  if (!read_free(line, {&e.epoch, &e.model_name, &e.release_month, &e.release_day, &e.release_year})
           .ok()) {
    return false;
  }
  if (e.model_name.size() > 16) e.model_name.resize(16);
  e.file_name = std::string(file_name.substr(0, 128));
  entry = std::move(e);
  return true;
}

void sort_cof_files(std::vector<CofEntry>& list) {
  std::stable_sort(list.begin(), list.end(), [](const CofEntry& a, const CofEntry& b) {
    // a goes first when b was released before a, which orders the list newest first. The stable
    // sort keeps entries with equal dates in their listed order.
    return released_before(b, a.release_year, a.release_month, a.release_day);
  });
}

int list_cof_files(const std::string& folder, std::vector<CofEntry>& list) {
  list.clear();
  for_each_file(
      "*.cof",
      [&](std::string_view name, int) {
        std::string line;
        CofEntry entry;
        if (first_line_of(folder + std::string(name), line) && read_cof_header(line, name, entry)) {
          list.push_back(std::move(entry));
        }
        // Returning false stops the walk once kMaxCofFiles entries are kept.
        return list.size() < static_cast<std::size_t>(kMaxCofFiles);
      },
      folder);
  sort_cof_files(list);
  return static_cast<int>(list.size());
}

CofChoice choose_cof(const std::vector<CofEntry>& list, int choice, int year, int month, int day) {
  CofChoice out;
  if (list.empty()) return out;
  if (choice >= 1) {
    // A choice beyond the list leaves index at -1.
    if (choice <= static_cast<int>(list.size())) out.index = choice - 1;
    return out;
  }
  // The list is newest first, so the first hit is the newest file released before the date. With
  // releases 2019-12-10 and 2014-12-15 and a date of 2017-05-01, index is 1.
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (released_before(list[i], year, month, day)) {
      out.index = static_cast<int>(i);
      return out;
    }
  }
  out.index = static_cast<int>(list.size()) - 1;
  out.fallback = true;
  return out;
}

float decimal_year(int year, int month, int day) {
  // Days before each month, with no leap day. 1 March gives 59 + 1 = 60 days, so year + 60/365.
  // The day itself is not clamped.
  static constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const int m = std::clamp(month, 1, 12);
  return static_cast<float>(year) + static_cast<float>(kDaysBefore[m - 1] + day) / 365.0f;
}

std::string cof_item_text(const CofEntry& entry) {
  std::string text = entry.model_name;
  // Pads or cuts the name to exactly 16 characters so the dates line up in the list.
  text.resize(16, ' ');
  return text + two_digits(entry.release_month) + "/" + two_digits(entry.release_day) + "/" +
         std::to_string(entry.release_year);
}

}  // namespace trx
