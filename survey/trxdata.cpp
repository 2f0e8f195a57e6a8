// The data model: line lists, their indexes, all-or-nothing adds and the tree labels.
#include "survey/trxdata.hpp"

#include "frame/format.hpp"
#include "platform/fresh_memory.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <new>

namespace trx {
namespace {

constexpr std::size_t npos = static_cast<std::size_t>(-1);
constexpr std::int32_t first_survey_id = 60001;
constexpr std::int32_t first_base_id = 50001;
// Base ids stay below the survey range for the first 9,999 base lines, then continue far
// above any survey id, so the two lists never share an id.
constexpr std::int32_t base_ids_below_survey = 9999;
constexpr std::int32_t far_base_id = 1'000'000'001;
constexpr std::int32_t max_survey_counter = far_base_id - first_survey_id;
constexpr std::int32_t max_base_counter =
    std::numeric_limits<std::int32_t>::max() - far_base_id + base_ids_below_survey;
constexpr std::size_t label_max = 40;

std::int32_t survey_tree_id(std::int32_t counter) noexcept { return first_survey_id + counter; }

std::int32_t base_tree_id(std::int32_t counter) noexcept {
  return counter < base_ids_below_survey ? first_base_id + counter
                                         : far_base_id + (counter - base_ids_below_survey);
}

std::uint64_t date_key(const ST_TIME& d) noexcept {
  return (std::uint64_t{static_cast<std::uint16_t>(d.year())} << 32) |
         (std::uint64_t{static_cast<std::uint16_t>(d.month())} << 16) |
         std::uint64_t{static_cast<std::uint16_t>(d.day())};
}

bool is_base_mode(char m) noexcept { return m == 'A' || m == 'Z'; }

// Label layouts: survey 'L: 00012  - 250 Points', others '07/03/2019 - 30 Points'.
constexpr std::string_view survey_label_layout = "('L:',I6.5,'  - ',I0,' Points')";
constexpr std::string_view date_label_layout = "(I2.2,'/',I2.2,'/',I4.4,' - ',I0,' Points')";

// Appends a line's label to out (which should have room for it, so nothing is allocated).
void write_label(std::string& out, const Format& survey, const Format& date,
                 const ST_TRX_LINE& line) {
  const std::int32_t count = line.record_count();
  const std::size_t start = out.size();
  const Status written =
      line.kind == LINE_KIND_SURVEY
          ? survey.write(out, {line.line_number, count})
          : date.write(out, {line.date.day(), line.date.month(), line.date.year(), count});
  (void)written;  // fixed layouts of integers: they cannot fail
  if (out.size() - start > label_max) out.resize(start + label_max);
}

// Makes room for add more records with amortised growth, so appending run after run to one
// line costs linear time overall. Throws std::bad_alloc when memory or the 32-bit record
// count runs out.
void reserve_for(std::vector<ST_TRX_RECORD>& records, std::size_t add) {
  const std::size_t need = records.size() + add;
  if (need > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw std::bad_alloc();
  if (need <= records.capacity()) return;
  records.reserve(std::max(need, records.capacity() * 2));
  prefault_records(records);
}

// True when an array's room far exceeds the records a line would keep in it, as when a reader
// reserved for what a file claimed and found less: the model keeps its lines for the whole
// run, so such an array is copied into a line of its own size rather than taken.
bool room_far_exceeds(const std::vector<ST_TRX_RECORD>& records, std::size_t kept) {
  return records.capacity() > 2 * kept + 1024;
}

void reserve_lines(T_TRXDATA::LineList& list, std::size_t add) {
  const std::size_t need = list.size() + add;
  if (need <= list.capacity()) return;
  list.reserve(std::max(need, list.capacity() * 2));
}

}  // namespace

void prefault_records(std::vector<ST_TRX_RECORD>& records) noexcept {
  prepare_fresh_memory(records.data(), records.capacity() * sizeof(ST_TRX_RECORD));
}

bool prefault_records(std::vector<ST_TRX_RECORD>& records, const std::function<bool()>& go_on) {
  return prepare_fresh_memory(records.data(), records.capacity() * sizeof(ST_TRX_RECORD), go_on);
}

std::string line_label(const ST_TRX_LINE& line) {
  std::string out;
  write_label(out, compiled_format(survey_label_layout), compiled_format(date_label_layout), line);
  return out;
}

// Gets the label layouts and room for one label, so that labels are then made without
// allocating (the commit of an add must not fail). Throws std::bad_alloc.
void T_TRXDATA::prepare_labels() {
  if (survey_layout_ == nullptr) survey_layout_ = &compiled_format(survey_label_layout);
  if (date_layout_ == nullptr) date_layout_ = &compiled_format(date_label_layout);
  label_text_.reserve(2 * label_max);
}

// The runs of one add: either one run given by the caller (add_survey_line, add_base_line) or
// the runs that add_records splits the records into. Walked twice (plan, then commit), so no
// array of runs is ever built.
struct T_TRXDATA::Runs {
  struct Run {
    bool base;
    std::int32_t number;  // search key of a survey run
    ST_TIME date;         // search key of a base run
    std::size_t first;
    std::size_t count;
  };

  std::span<const ST_TRX_RECORD> records;
  bool split;
  Run single;
  // The array behind records when the caller gives it away: a new line that gets at least
  // half of the records takes the array, its records moved together in place.
  std::vector<ST_TRX_RECORD>* donor = nullptr;

  template <class F>
  void for_each(F&& f) const {
    if (!split) {
      f(single);
      return;
    }
    std::size_t first = 0;
    auto emit = [&](std::size_t end) {
      const ST_TRX_RECORD& head = records[first];
      f(Run{is_base_mode(head.M), head.Line, head.Date, first, end - first});
    };
    for (std::size_t i = 1; i < records.size(); ++i) {
      const ST_TRX_RECORD& head = records[first];
      const ST_TRX_RECORD& r = records[i];
      const bool same =
          r.M == head.M && (is_base_mode(head.M) ? r.Date == head.Date : r.Line == head.Line);
      if (!same) {
        emit(i);
        first = i;
      }
    }
    emit(records.size());
  }
};

bool T_TRXDATA::ensure_index() const {
  if (index_ok_) return true;
  survey_by_number_.clear();
  survey_by_id_.clear();
  base_by_date_.clear();
  base_by_id_.clear();
  try {
    for (std::size_t i = 0; i < survey_.size(); ++i) {
      survey_by_number_.try_emplace(survey_[i]->line_number, i);
      survey_by_id_.try_emplace(survey_[i]->tree_id, i);
    }
    for (std::size_t i = 0; i < base_.size(); ++i) {
      base_by_date_.try_emplace(date_key(base_[i]->date), i);
      base_by_id_.try_emplace(base_[i]->tree_id, i);
    }
  } catch (const std::bad_alloc&) {
    survey_by_number_.clear();
    survey_by_id_.clear();
    base_by_date_.clear();
    base_by_id_.clear();
    return false;
  }
  index_ok_ = true;
  return true;
}

std::size_t T_TRXDATA::index_of(std::int16_t list, std::int16_t mode, std::int32_t key,
                                const ST_TIME& date) const {
  const bool survey = list == LIST_SURVEY;
  const LineList& lines = survey ? survey_ : base_;
  auto matches = [&](const ST_TRX_LINE& l) {
    if (mode == FIND_BY_NUMBER) return l.line_number == key;
    if (mode == FIND_BY_ID) return l.tree_id == key;
    return l.date == date;
  };
  if (ensure_index()) {
    const std::unordered_map<std::int32_t, std::size_t>* by_int = nullptr;
    if (mode == FIND_BY_ID)
      by_int = survey ? &survey_by_id_ : &base_by_id_;
    else if (mode == FIND_BY_NUMBER && survey)
      by_int = &survey_by_number_;
    if (by_int != nullptr) {
      const auto it = by_int->find(key);
      if (it == by_int->end()) return npos;
      if (matches(*lines[it->second])) return it->second;
    } else if (mode != FIND_BY_NUMBER && !survey) {
      const auto it = base_by_date_.find(date_key(date));
      if (it == base_by_date_.end()) return npos;
      if (matches(*lines[it->second])) return it->second;
    }
  }
  // Rare searches (a survey line by date, a base line by number), or an index that could
  // not be built: walk the list.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i]->has_records() && matches(*lines[i])) return i;
  }
  return npos;
}

std::int32_t T_TRXDATA::find_line(std::int16_t list, std::int16_t mode, std::int32_t key,
                                  const ST_TIME& date) const {
  const std::size_t i = index_of(list, mode, key, date);
  return i == npos ? 0 : static_cast<std::int32_t>(i + 1);
}

ST_TRX_LINE* T_TRXDATA::line_at(std::int16_t list, std::int32_t position) const noexcept {
  const LineList& lines = list == LIST_SURVEY ? survey_ : base_;
  if (position < 1 || static_cast<std::size_t>(position) > lines.size()) return nullptr;
  return lines[static_cast<std::size_t>(position - 1)].get();
}

bool T_TRXDATA::add_survey_line(std::int32_t line_number, std::span<const ST_TRX_RECORD> records) {
  if (records.empty()) return true;
  return add_runs(Runs{records, false, {false, line_number, ST_TIME{}, 0, records.size()}});
}

bool T_TRXDATA::add_base_line(const ST_TIME& date, std::span<const ST_TRX_RECORD> records) {
  if (records.empty()) return true;
  return add_runs(Runs{records, false, {true, 0, date, 0, records.size()}});
}

bool T_TRXDATA::adopt_survey_line(std::int32_t line_number, std::vector<ST_TRX_RECORD>&& records) {
  if (records.empty()) return true;
  return add_runs(
      Runs{records, false, {false, line_number, ST_TIME{}, 0, records.size()}, &records});
}

bool T_TRXDATA::adopt_base_line(const ST_TIME& date, std::vector<ST_TRX_RECORD>&& records) {
  if (records.empty()) return true;
  return add_runs(Runs{records, false, {true, 0, date, 0, records.size()}, &records});
}

bool T_TRXDATA::add_records(std::span<const ST_TRX_RECORD> records) {
  if (records.empty()) return true;
  return add_runs(Runs{records, true, {}});
}

bool T_TRXDATA::add_records_taking(std::vector<ST_TRX_RECORD>&& records) {
  if (records.empty()) return true;
  if (records.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    return false;
  return add_runs(Runs{records, true, {}, &records});
}

// One entry per target line of an add, found by the run's search key, with the id counters
// as they will stand once the add is committed.
struct T_TRXDATA::AddPlan {
  struct Target {
    ST_TRX_LINE* line;
    std::unique_ptr<ST_TRX_LINE> fresh;  // a line this add makes, until it is listed
    std::size_t add;                     // records this add appends
  };
  std::vector<Target> targets;
  std::unordered_map<std::int32_t, std::size_t> by_number;
  std::unordered_map<std::uint64_t, std::size_t> by_date;
  std::int32_t survey_ids = 0;
  std::int32_t base_ids = 0;
  std::size_t new_survey = 0;
  std::size_t new_base = 0;
  std::size_t runs = 0;
  const Target* taker = nullptr;  // the new line that takes the given array, if any

  // The new line that takes the given array: the one with the most records, when it gets
  // about half of what the array has room for or more.
  const Target* choose_taker(const Runs& runs) const {
    if (runs.donor == nullptr) return nullptr;
    const Target* best = nullptr;
    for (const Target& t : targets) {
      if (t.fresh != nullptr && (best == nullptr || t.add > best->add)) best = &t;
    }
    return best != nullptr && !room_far_exceeds(*runs.donor, best->add) ? best : nullptr;
  }

  Target& target_of(const Runs::Run& run) {
    if (run.base) return targets[by_date.find(date_key(run.date))->second];
    return targets[by_number.find(run.number)->second];
  }
};

// Two phases. The plan walks the runs, finds or makes each target line and makes every
// allocation (new lines, record capacity, list capacity, index entries); a failure there
// leaves the visible state as it was. The commit walks the runs again and cannot fail: it
// moves new lines into the lists, copies records into reserved room and tells the tree.
bool T_TRXDATA::add_runs(const Runs& runs) {
  if (!ensure_index()) return false;
  AddPlan plan;
  plan.survey_ids = survey_ids_;
  plan.base_ids = base_ids_;
  bool index_touched = false;
  try {
    plan_targets(runs, plan);
    plan.taker = plan.choose_taker(runs);
    reserve_room(plan);
    index_touched = true;
    index_new_lines(plan);
  } catch (const std::bad_alloc&) {
    // Entries already added would point past the lists; rebuild the index when next needed.
    if (index_touched) index_ok_ = false;
    return false;
  }
  commit_add(runs, plan);
  return true;
}

// Finds the line of each run's key, or makes a fresh one (not yet listed). Throws bad_alloc
// when memory or the tree ids run out.
void T_TRXDATA::plan_targets(const Runs& runs, AddPlan& plan) const {
  runs.for_each([&](const Runs::Run& run) {
    ++plan.runs;
    const std::size_t next = plan.targets.size();
    const std::size_t known = run.base
                                  ? plan.by_date.try_emplace(date_key(run.date), next).first->second
                                  : plan.by_number.try_emplace(run.number, next).first->second;
    if (known != next) {
      plan.targets[known].add += run.count;
      return;
    }
    AddPlan::Target t{nullptr, nullptr, run.count};
    const std::size_t i = run.base ? index_of(LIST_BASE, FIND_BY_DATE, 0, run.date)
                                   : index_of(LIST_SURVEY, FIND_BY_NUMBER, run.number, ST_TIME{});
    if (i != npos) {
      t.line = run.base ? base_[i].get() : survey_[i].get();
    } else {
      std::int32_t& ids = run.base ? plan.base_ids : plan.survey_ids;
      if (ids >= (run.base ? max_base_counter : max_survey_counter)) throw std::bad_alloc();
      t.fresh = std::make_unique<ST_TRX_LINE>();
      t.fresh->line_number = runs.records[run.first].Line;
      t.fresh->kind = run.base ? LINE_KIND_BASE : LINE_KIND_SURVEY;
      if (run.base) t.fresh->date = run.date;
      t.fresh->tree_id = run.base ? base_tree_id(ids++) : survey_tree_id(ids++);
      t.fresh->records.emplace();
      t.line = t.fresh.get();
      ++(run.base ? plan.new_base : plan.new_survey);
    }
    plan.targets.push_back(std::move(t));
  });
}

// Reserves the record room of every target (none for a new line that takes a given array)
// and the list room of the new lines. Throws bad_alloc; what it reserved changes nothing
// visible.
void T_TRXDATA::reserve_room(AddPlan& plan) {
  prepare_labels();
  for (AddPlan::Target& t : plan.targets) {
    if (&t == plan.taker) continue;  // the new line takes the given array
    if (t.fresh) {
      t.line->records->reserve(t.add);  // final size at once
      prefault_records(*t.line->records);
    } else {
      reserve_for(*t.line->records, t.add);
    }
  }
  reserve_lines(survey_, plan.new_survey);
  reserve_lines(base_, plan.new_base);
}

// Index entries of the new lines, at the positions the commit will give them. Throws bad_alloc.
void T_TRXDATA::index_new_lines(const AddPlan& plan) {
  std::size_t survey_pos = survey_.size();
  std::size_t base_pos = base_.size();
  for (const AddPlan::Target& t : plan.targets) {
    if (!t.fresh) continue;
    if (t.fresh->kind == LINE_KIND_SURVEY) {
      survey_by_number_.try_emplace(t.fresh->line_number, survey_pos);
      survey_by_id_.try_emplace(t.fresh->tree_id, survey_pos++);
    } else {
      base_by_date_.try_emplace(date_key(t.fresh->date), base_pos);
      base_by_id_.try_emplace(t.fresh->tree_id, base_pos++);
    }
  }
}

// Nothing here allocates. Targets were made in the order of their first runs, so listing each
// new line at its first run gives the positions planned above. The taker's runs move down in
// the given array as they come: each lands below where it was, over records already copied
// out, and the walk reads nothing below the run it is at.
void T_TRXDATA::commit_add(const Runs& runs, AddPlan& plan) {
  std::size_t kept = 0;  // the taker's records moved to the front of the given array so far
  ST_TRX_LINE* const taker = plan.taker != nullptr ? plan.taker->line : nullptr;
  runs.for_each([&](const Runs::Run& run) {
    AddPlan::Target& t = plan.target_of(run);
    ST_TRX_LINE& line = *t.line;
    const bool fresh = t.fresh != nullptr;
    if (fresh) {
      if (run.base) {
        base_.push_back(std::move(t.fresh));
        ++base_ids_;
      } else {
        survey_.push_back(std::move(t.fresh));
        ++survey_ids_;
      }
      if (sink_ != nullptr)
        sink_->insert_item(run.base ? TREE_ROOT_BASE : TREE_ROOT_SURVEY, line.tree_id, "-");
    }
    if (&line == taker) {
      ST_TRX_RECORD* const data = runs.donor->data();
      if (run.first != kept) std::memmove(data + kept, data + run.first, run.count * sizeof *data);
      kept += run.count;
      return;
    }
    const auto from = runs.records.begin() + static_cast<std::ptrdiff_t>(run.first);
    line.records->insert(line.records->end(), from, from + static_cast<std::ptrdiff_t>(run.count));
  });
  if (taker != nullptr) {
    runs.donor->resize(kept);  // shrinking: nothing is allocated
    *taker->records = std::move(*runs.donor);
    runs.donor->clear();
  }
  // Each line's label once, with its final count, however many runs it took.
  for (const AddPlan::Target& t : plan.targets) update_line_label(*t.line);
}

float T_TRXDATA::mean_base_field() const noexcept {
  // Summed in double: a single-precision sum drifts by tens of nT over a day of readings.
  double sum = 0.0;
  std::size_t n = 0;
  for (const auto& line : base_) {
    if (!line->records) continue;
    // Readings that are not finite are left out: one would make the whole mean useless.
    for (const ST_TRX_RECORD& r : *line->records) {
      if (!std::isfinite(r.Field)) continue;
      sum += r.Field;
      ++n;
    }
  }
  return n == 0 ? 0.0F : static_cast<float>(sum / static_cast<double>(n));
}

std::int32_t T_TRXDATA::line_by_tree_item(std::int32_t id, std::int16_t mode,
                                          ST_TRX_LINE*& line) const {
  for (const std::int16_t list : {LIST_SURVEY, LIST_BASE}) {
    const std::size_t i = index_of(list, mode, id, ST_TIME{});
    if (i != npos) {
      line = (list == LIST_SURVEY ? survey_ : base_)[i].get();
      return static_cast<std::int32_t>(i + 1);
    }
  }
  return 0;
}

int T_TRXDATA::delete_line(std::int32_t id) {
  LineList* list = &survey_;
  std::size_t i = index_of(LIST_SURVEY, FIND_BY_ID, id, ST_TIME{});
  if (i == npos) {
    list = &base_;
    i = index_of(LIST_BASE, FIND_BY_ID, id, ST_TIME{});
    if (i == npos) return 0;
  }
  list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
  // Positions after the removed line shift; rebuild the index on the next search.
  index_ok_ = false;
  survey_by_number_.clear();
  survey_by_id_.clear();
  base_by_date_.clear();
  base_by_id_.clear();
  return sink_ != nullptr ? sink_->delete_item(id) : 1;
}

void T_TRXDATA::remove_lines_after(std::int32_t survey_count, std::int32_t base_count) {
  // An index entry names the first line of its key, so only entries that name a removed line
  // go, and the index stays valid for the lines that remain.
  auto unindex = [](auto& index, auto key, std::size_t position) {
    const auto it = index.find(key);
    if (it != index.end() && it->second == position) index.erase(it);
  };
  const auto keep_survey = static_cast<std::size_t>(std::max(survey_count, 0));
  while (survey_.size() > keep_survey) {
    const std::size_t i = survey_.size() - 1;
    const ST_TRX_LINE& line = *survey_[i];
    const std::int32_t id = line.tree_id;
    if (index_ok_) {
      unindex(survey_by_number_, line.line_number, i);
      unindex(survey_by_id_, id, i);
    }
    survey_.pop_back();
    if (sink_ != nullptr) (void)sink_->delete_item(id);
  }
  const auto keep_base = static_cast<std::size_t>(std::max(base_count, 0));
  while (base_.size() > keep_base) {
    const std::size_t i = base_.size() - 1;
    const ST_TRX_LINE& line = *base_[i];
    const std::int32_t id = line.tree_id;
    if (index_ok_) {
      unindex(base_by_date_, date_key(line.date), i);
      unindex(base_by_id_, id, i);
    }
    base_.pop_back();
    if (sink_ != nullptr) (void)sink_->delete_item(id);
  }
}

void T_TRXDATA::update_line_label(const ST_TRX_LINE& line) {
  if (sink_ == nullptr) return;
  try {
    prepare_labels();
  } catch (const std::bad_alloc&) {
    return;  // out of memory: the item keeps its old label
  }
  label_text_.clear();
  write_label(label_text_, *survey_layout_, *date_layout_, line);
  sink_->set_item_label(line.tree_id, label_text_);
}

std::int32_t T_TRXDATA::count_survey_records() const noexcept {
  std::int64_t total = 0;
  for (const auto& line : survey_) total += line->record_count();
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace trx
