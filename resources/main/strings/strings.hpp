// TRX-Flux's built-in English string table: the texts shown by id when no language library is
// loaded, and where a language library lacks an id.
//
// Plain C++ without Qt; a constant table, readable from any thread.
#pragma once

#include <optional>
#include <string_view>

namespace trx {

// The built-in English text of a string id, or nothing when the program has no text of that id.
std::optional<std::string_view> builtin_text(int id);

}  // namespace trx
