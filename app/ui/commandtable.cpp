// The command table and its dispatcher.
#include "app/ui/commandtable.hpp"

#include <algorithm>
#include <utility>

namespace trx {

void CommandTable::add(CommandRow row) {
  // A row with an id already in the table is overwritten in place, so it keeps its first position
  // in rows(); for example, re-adding cmd::decimate changes that row but not where it sits in the
  // order.
  const auto same =
      std::find_if(rows_.begin(), rows_.end(), [&](const CommandRow& r) { return r.id == row.id; });
  if (same != rows_.end()) {
    *same = std::move(row);
  } else {
    rows_.push_back(std::move(row));
  }
}

CommandRow* CommandTable::find(int id) {
  // Shares the search with the const overload; the const is removed only because this overload was
  // reached through a non-const table.
  return const_cast<CommandRow*>(std::as_const(*this).find(id));
}

const CommandRow* CommandTable::find(int id) const {
  for (const CommandRow& r : rows_) {
    if (r.id == id) return &r;
  }
  // The second pass runs only when no row has exactly this id, so a single-id row wins over a
  // range. Rows with last_id not above id (the default 0) are never ranges.
  for (const CommandRow& r : rows_) {
    if (r.last_id > r.id && id >= r.id && id <= r.last_id) return &r;
  }
  return nullptr;
}

bool CommandTable::dispatch(int id) const {
  const CommandRow* row = find(id);
  if (row == nullptr) return false;
  // A row with no handler counts as unchanged, so an if_changed row without a handler never
  // refreshes.
  const bool changed = row->handler ? row->handler(id) : false;
  if (refresh_views &&
      (row->refresh == Refresh::always || (row->refresh == Refresh::if_changed && changed)))
    refresh_views();
  return true;
}

}  // namespace trx
