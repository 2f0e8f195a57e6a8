// The data model: every reading of the run, held as a list of survey lines and a list of
// base-station lines, with the line tree kept in step through an injected sink.
//
// Thread rule: one thread only (the GUI thread in the program); no locking.
// Ownership: the model owns its lines; pointers to lines stay valid until delete_line of that
// line or the model's end. Callers may change a line's records, never its line_number, kind,
// tree_id or date (the model indexes them). The tree sink is not owned and must outlive its use.
// Failure: the add operations are all-or-nothing and return false, leaving lists, counts,
// id counters and the tree unchanged, when memory runs out. Nothing else can fail; a key or
// id that no line has gives 0 and changes nothing.
#pragma once

#include "resources/main/commands/command_ids.hpp"
#include "survey/typedef.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace trx {

class Format;

// Root items of the line tree.
inline constexpr std::int32_t TREE_ROOT_SURVEY = tree_root::single_data;  // "Single Data"
inline constexpr std::int32_t TREE_ROOT_BASE = tree_root::auto_data;      // "Auto Data"

// Lists and search modes of find_line.
inline constexpr std::int16_t LIST_SURVEY = 1;  // any other value: the base list
inline constexpr std::int16_t LIST_BASE = 2;
inline constexpr std::int16_t FIND_BY_NUMBER = 1;
inline constexpr std::int16_t FIND_BY_ID = 2;
inline constexpr std::int16_t FIND_BY_DATE = 3;  // any other value searches by date too

// Receives every change of the two line lists. Implementations must not throw.
class TreeSink {
public:
  virtual ~TreeSink() = default;
  // Adds item_id as the last child of root_id and expands root_id.
  virtual void insert_item(std::int32_t root_id, std::int32_t item_id, std::string_view label) = 0;
  // Sets the label of an item (at most 40 characters).
  virtual void set_item_label(std::int32_t item_id, std::string_view label) = 0;
  // Removes an item; the result is handed back by T_TRXDATA::delete_line (non-zero: removed).
  virtual int delete_item(std::int32_t item_id) = 0;
};

// Label of a line's tree item, at most 40 characters:
// survey line 12 with 250 records 'L: 00012  - 250 Points',
// any other line of 7 March 2019 with 30 records '07/03/2019 - 30 Points'.
std::string line_label(const ST_TRX_LINE& line);

// Prepares the capacity of a fresh record array before records are written there: huge pages
// for a large one, all pages mapped in with one call (prepare_fresh_memory). Only a hint.
void prefault_records(std::vector<ST_TRX_RECORD>& records) noexcept;
// The same asking `go_on` between slices of the room; false once it returned false.
bool prefault_records(std::vector<ST_TRX_RECORD>& records, const std::function<bool()>& go_on);

class T_TRXDATA final {
public:
  using LineList = std::vector<std::unique_ptr<ST_TRX_LINE>>;

  explicit T_TRXDATA(TreeSink* sink = nullptr) noexcept : sink_(sink) {}
  T_TRXDATA(const T_TRXDATA&) = delete;
  T_TRXDATA& operator=(const T_TRXDATA&) = delete;

  // Replaces the tree sink (nullptr: no tree). Lines already present are not announced again.
  void set_tree_sink(TreeSink* sink) noexcept { sink_ = sink; }

  // 1-based position of the first line of a list (LIST_SURVEY, any other value: base) that
  // matches: FIND_BY_NUMBER its line number with key, FIND_BY_ID its tree item id with key,
  // any other mode its date with date (all three parts). 0 when none matches.
  std::int32_t find_line(std::int16_t list, std::int16_t mode, std::int32_t key,
                         const ST_TIME& date) const;

  // Appends records to the survey line numbered line_number; without such a line a new line
  // is made whose number is the Line of the first record (line_number only searches), with
  // tree id 60001 + survey id counter, announced under TREE_ROOT_SURVEY. No records: no-op.
  bool add_survey_line(std::int32_t line_number, std::span<const ST_TRX_RECORD> records);

  // The same for the base list, searched by date; a new line takes that date, the Line of its
  // first record as number, and the next base tree id (50001..59999 for the first 9,999
  // base lines, then 1,000,000,001 upwards), announced under TREE_ROOT_BASE.
  bool add_base_line(const ST_TIME& date, std::span<const ST_TRX_RECORD> records);

  // add_survey_line and add_base_line for records the caller gives away: when the add makes a
  // new line, the line takes the array itself instead of a copy (a reader's freshly read line
  // costs no second pass over memory); when the line exists, the records are appended and
  // records is left as it was. On false records is unchanged.
  bool adopt_survey_line(std::int32_t line_number, std::vector<ST_TRX_RECORD>&& records);
  bool adopt_base_line(const ST_TIME& date, std::vector<ST_TRX_RECORD>&& records);

  // Splits records into runs (same mode letter and, for 'A' and 'Z' the same Date, else the
  // same Line, as the run's first record) and adds each run in order: 'A'/'Z' runs to the
  // base line of their date, others to the survey line of their number. All runs or none.
  bool add_records(std::span<const ST_TRX_RECORD> records);
  // The same, taking the array: a new line that gets the most records, at least about half
  // of the array's room, keeps the array (its records moved together in place; the others
  // are copied out first), so the largest part is never copied; records is left empty. When
  // no new line gets that much, the records are copied as above and records stays as it was.
  // On failure records is unchanged.
  bool add_records_taking(std::vector<ST_TRX_RECORD>&& records);

  // Mean Field of the base-station records whose Field is finite, nT (summed in double); 0
  // without any.
  float mean_base_field() const noexcept;

  // Searches the survey list, then the base list, with find_line(mode, id). Returns the
  // position in its list and sets line; 0 and line untouched when neither list has it.
  std::int32_t line_by_tree_item(std::int32_t id, std::int16_t mode, ST_TRX_LINE*& line) const;

  // Removes and frees the line with that tree id (survey list first) and deletes its tree
  // item; returns the sink's result (1 without a sink), 0 and no change when no line has it.
  // Id counters stay: an id is never given twice.
  int delete_line(std::int32_t id);

  // Removes and frees every line after the first survey_count lines of the survey list and
  // the first base_count lines of the base list, last line first, deleting each tree item.
  // One pass, whatever the number of lines: the cost is that of the lines removed. Counts
  // at or above a list's size leave it as it is. Id counters stay.
  void remove_lines_after(std::int32_t survey_count, std::int32_t base_count);

  // Sends the line's label (line_label) to the tree.
  void update_line_label(const ST_TRX_LINE& line);

  // Total record count of the survey lines (saturated to 32 bits).
  std::int32_t count_survey_records() const noexcept;

  // The lists in creation order, and their sizes.
  const LineList& survey_lines() const noexcept { return survey_; }
  const LineList& base_lines() const noexcept { return base_; }
  std::int32_t survey_count() const noexcept { return static_cast<std::int32_t>(survey_.size()); }
  std::int32_t base_count() const noexcept { return static_cast<std::int32_t>(base_.size()); }
  // Lines ever added in this run.
  std::int32_t survey_id_counter() const noexcept { return survey_ids_; }
  std::int32_t base_id_counter() const noexcept { return base_ids_; }
  // Line at a 1-based position of a list (LIST_SURVEY, any other value: base); nullptr outside.
  ST_TRX_LINE* line_at(std::int16_t list, std::int32_t position) const noexcept;

private:
  struct Runs;
  struct AddPlan;
  bool add_runs(const Runs& runs);
  void plan_targets(const Runs& runs, AddPlan& plan) const;
  void reserve_room(AddPlan& plan);
  void index_new_lines(const AddPlan& plan);
  void commit_add(const Runs& runs, AddPlan& plan);
  bool ensure_index() const;
  void prepare_labels();
  std::size_t index_of(std::int16_t list, std::int16_t mode, std::int32_t key,
                       const ST_TIME& date) const;

  TreeSink* sink_ = nullptr;
  const Format* survey_layout_ = nullptr;  // compiled label layouts, kept for the run
  const Format* date_layout_ = nullptr;
  std::string label_text_;  // reused for every label
  LineList survey_;
  LineList base_;
  std::int32_t survey_ids_ = 0;
  std::int32_t base_ids_ = 0;

  // Indexes from key to position; rebuilt after a delete, trusted only while index_ok_.
  mutable bool index_ok_ = true;
  mutable std::unordered_map<std::int32_t, std::size_t> survey_by_number_;
  mutable std::unordered_map<std::int32_t, std::size_t> survey_by_id_;
  mutable std::unordered_map<std::uint64_t, std::size_t> base_by_date_;
  mutable std::unordered_map<std::int32_t, std::size_t> base_by_id_;
};

}  // namespace trx
