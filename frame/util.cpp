#include "frame/util.hpp"

namespace trx {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_trailing_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

int count_fields(std::string_view text, bool count_empty_fields) {
  if (auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  while (!text.empty() && is_trailing_blank(text.back())) text.remove_suffix(1);

  int count = 0;
  bool in_quotes = false;
  bool after_separator = true;  // the start of the text counts as following a separator
  bool after_comma = false;     // last separator that was not a blank was a comma
  for (char c : text) {
    if (in_quotes) {
      if (c == '"' || c == '\'') in_quotes = false;
      continue;
    }
    if (is_blank(c)) {
      after_separator = true;
      continue;
    }
    if (c == ',') {
      if (count_empty_fields && after_comma) ++count;
      after_separator = true;
      after_comma = true;
      continue;
    }
    if (after_separator) ++count;
    if (c == '"' || c == '\'') in_quotes = true;
    after_separator = false;
    after_comma = false;
  }
  return count;
}

}  // namespace trx
