// Small shared routines: number and text helpers, byte swaps, field and record counting,
// walking file selections and folders, axis steps, and the program's version texts.
//
// Plain C++ without Qt. Every routine is a pure function of its arguments (or of the file
// system where it says so), keeps no state and may be called from any thread. No routine
// throws across this interface; where input can be bad the result says so as documented.
#pragma once

#include <string_view>

namespace trx {

// Number of fields of one text line. The text is read up to its first NUL character and
// then up to its last non-blank character (blank, tab, CR and LF count as blank there).
// - Blanks and tabs separate fields; any other character outside quotes starts a new field
//   when it is the first character or follows a separator.
// - A double quote or an apostrophe opens a quoted field (one field); the next quote of
//   either kind closes it; inside quotes blanks, tabs and commas are text. A quote that
//   is never closed runs to the end of the text.
// - A comma outside quotes separates fields. With count_empty_fields, a comma that follows
//   another comma with only blanks or tabs between them counts one empty field; a leading
//   or trailing comma counts nothing.
// Examples: "a b  c" -> 3; "a,'b c',d" -> 3; "a,,b" -> 2 (3 with empty fields); "" -> 0.
int count_fields(std::string_view text, bool count_empty_fields = false);

}  // namespace trx
