// Named ids of dialog 120, the column selection: the dialog and its controls. Plain constants.
#pragma once

namespace trx::column_ids {

inline constexpr int dialog = 120;
inline constexpr int ok = 1;
inline constexpr int cancel = 2;
inline constexpr int column_list = 1021;  // multi-selection list of the sheet's columns

}  // namespace trx::column_ids
