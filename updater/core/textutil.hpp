#pragma once
// Small text helpers shared by the updater core: UTF-8/UTF-16 conversion at the archive edge,
// trimming, ASCII case folding, replacing, and the URL-userinfo scrubber for logs and hosts.
// Thread rule: pure functions. Failure: invalid sequences become U+FFFD, nothing throws.

#include <string>
#include <string_view>

namespace frelvane {

// UTF-8 to UTF-16 code units; invalid bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// UTF-16 code units to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// Cuts a UTF-8 text so that its UTF-16 form has at most maxUnits units, never inside a code point.
std::string CutToUtf16Units(std::string_view text, std::size_t maxUnits);
// Cuts a UTF-8 text after maxChars code points.
std::string CutToCodePoints(std::string_view text, std::size_t maxChars);
// Number of code points of a UTF-8 text.
std::size_t CountCodePoints(std::string_view text);

// White space here: blank, tab, CR, LF, VT, FF.
bool IsBlank(char c);
std::string Trim(std::string_view text);
std::string TrimRight(std::string_view text);
std::string ToLowerAscii(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
// Replaces every occurrence of from (not empty) by to, scanning left to right once.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);

// Replaces the userinfo of every "scheme://user[:pass]@host" in the text by "***@", so that a
// configured address with credentials never reaches a log or a host.
std::string ScrubUrlUserinfo(std::string_view text);

}  // namespace frelvane
