// The data model: line lists, their indexes, all-or-nothing adds and the tree labels.
#include "survey/trxdata.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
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
constexpr std::int32_t max_base_counter = std::numeric_limits<std::int32_t>::max() - far_base_id + base_ids_below_survey;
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

// Fixed-size text buffer so labels are made without allocating (adds format labels after
// every allocation has succeeded).
struct LabelText {
    char buf[64];
    std::size_t len = 0;

    void put(std::string_view s) noexcept {
        const std::size_t n = std::min(s.size(), sizeof buf - len);
        std::memcpy(buf + len, s.data(), n);
        len += n;
    }
    // Integer right-aligned in w characters with at least m digits, zero padded; asterisks
    // when it does not fit; w = 0 gives the fewest digits.
    void put_int(std::int64_t value, int w, int m) noexcept {
        char digits[24];
        const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        const auto res = std::to_chars(digits, digits + sizeof digits, magnitude);
        const int ndigits = static_cast<int>(res.ptr - digits);
        const int zeros = std::max(0, m - ndigits);
        const int width = (value < 0 ? 1 : 0) + zeros + ndigits;
        if (w > 0 && width > w) {
            for (int i = 0; i < w; ++i) put("*");
            return;
        }
        for (int i = width; i < w; ++i) put(" ");
        if (value < 0) put("-");
        for (int i = 0; i < zeros; ++i) put("0");
        put(std::string_view(digits, static_cast<std::size_t>(ndigits)));
    }
    std::string_view view() const noexcept { return {buf, std::min(len, label_max)}; }
};

// Formats with the edit descriptors I6.5, I2.2, I4.4 and I0 by hand; to be switched to the
// project's format engine once it is available.
LabelText make_label(const ST_TRX_LINE& line) noexcept {
    LabelText t;
    if (line.kind == LINE_KIND_SURVEY) {
        t.put("L:");
        t.put_int(line.line_number, 6, 5);
        t.put("  - ");
    } else {
        t.put_int(line.date.day(), 2, 2);
        t.put("/");
        t.put_int(line.date.month(), 2, 2);
        t.put("/");
        t.put_int(line.date.year(), 4, 4);
        t.put(" - ");
    }
    t.put_int(line.record_count(), 0, 0);
    t.put(" Points");
    return t;
}

// Makes room for add more records with amortised growth, so appending run after run to one
// line costs linear time overall. Throws std::bad_alloc when memory or the 32-bit record
// count runs out.
void reserve_for(std::vector<ST_TRX_RECORD>& records, std::size_t add) {
    const std::size_t need = records.size() + add;
    if (need > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) throw std::bad_alloc();
    if (need <= records.capacity()) return;
    records.reserve(std::max(need, records.capacity() * 2));
}

void reserve_lines(T_TRXDATA::LineList& list, std::size_t add) {
    const std::size_t need = list.size() + add;
    if (need <= list.capacity()) return;
    list.reserve(std::max(need, list.capacity() * 2));
}

}  // namespace

std::string line_label(const ST_TRX_LINE& line) { return std::string(make_label(line).view()); }

struct T_TRXDATA::Run {
    bool base;
    std::int32_t number;  // search key of a survey run
    ST_TIME date;         // search key of a base run
    std::size_t first;
    std::size_t count;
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

std::size_t T_TRXDATA::index_of(std::int16_t list, std::int16_t mode, std::int32_t key, const ST_TIME& date) const {
    const bool survey = list == LIST_SURVEY;
    const LineList& lines = survey ? survey_ : base_;
    auto matches = [&](const ST_TRX_LINE& l) {
        if (mode == FIND_BY_NUMBER) return l.line_number == key;
        if (mode == FIND_BY_ID) return l.tree_id == key;
        return l.date == date;
    };
    if (ensure_index()) {
        const std::unordered_map<std::int32_t, std::size_t>* by_int = nullptr;
        if (mode == FIND_BY_ID) by_int = survey ? &survey_by_id_ : &base_by_id_;
        else if (mode == FIND_BY_NUMBER && survey) by_int = &survey_by_number_;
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

std::int32_t T_TRXDATA::find_line(std::int16_t list, std::int16_t mode, std::int32_t key, const ST_TIME& date) const {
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
    const Run run{false, line_number, ST_TIME{}, 0, records.size()};
    return add_runs(std::span<const Run>(&run, 1), records);
}

bool T_TRXDATA::add_base_line(const ST_TIME& date, std::span<const ST_TRX_RECORD> records) {
    if (records.empty()) return true;
    const Run run{true, 0, date, 0, records.size()};
    return add_runs(std::span<const Run>(&run, 1), records);
}

bool T_TRXDATA::add_records(std::span<const ST_TRX_RECORD> records) {
    if (records.empty()) return true;
    std::vector<Run> runs;
    try {
        auto close_run = [&](std::size_t first, std::size_t end) {
            const ST_TRX_RECORD& head = records[first];
            runs.push_back(Run{is_base_mode(head.M), head.Line, head.Date, first, end - first});
        };
        std::size_t first = 0;
        for (std::size_t i = 1; i < records.size(); ++i) {
            const ST_TRX_RECORD& head = records[first];
            const ST_TRX_RECORD& r = records[i];
            const bool same = r.M == head.M && (is_base_mode(head.M) ? r.Date == head.Date : r.Line == head.Line);
            if (!same) {
                close_run(first, i);
                first = i;
            }
        }
        close_run(first, records.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    return add_runs(runs, records);
}

// Two phases: first every allocation (targets, new lines, record capacity, list capacity,
// index entries); a failure there leaves the visible state as it was. Then the commit, which
// cannot fail: moves new lines into the lists, copies records into reserved room and tells
// the tree.
bool T_TRXDATA::add_runs(std::span<const Run> runs, std::span<const ST_TRX_RECORD> records) {
    if (!ensure_index()) return false;

    struct Target {
        ST_TRX_LINE* line;
        bool created;  // the run that makes this line
    };
    std::vector<Target> targets;
    std::vector<std::unique_ptr<ST_TRX_LINE>> new_survey;
    std::vector<std::unique_ptr<ST_TRX_LINE>> new_base;
    std::int32_t survey_ids = survey_ids_;
    std::int32_t base_ids = base_ids_;
    bool index_touched = false;
    try {
        std::unordered_map<std::int32_t, ST_TRX_LINE*> staged_survey;
        std::unordered_map<std::uint64_t, ST_TRX_LINE*> staged_base;
        std::unordered_map<ST_TRX_LINE*, std::size_t> growth;
        targets.reserve(runs.size());

        for (const Run& run : runs) {
            const ST_TRX_RECORD& head = records[run.first];
            ST_TRX_LINE* line = nullptr;
            bool created = false;
            if (run.base) {
                const std::size_t i = index_of(LIST_BASE, FIND_BY_DATE, 0, run.date);
                if (i != npos) {
                    line = base_[i].get();
                } else if (auto it = staged_base.find(date_key(run.date)); it != staged_base.end()) {
                    line = it->second;
                } else {
                    if (base_ids >= max_base_counter) throw std::bad_alloc();
                    auto fresh = std::make_unique<ST_TRX_LINE>();
                    fresh->line_number = head.Line;
                    fresh->kind = LINE_KIND_BASE;
                    fresh->date = run.date;
                    fresh->tree_id = base_tree_id(base_ids++);
                    fresh->records.emplace();
                    line = fresh.get();
                    new_base.push_back(std::move(fresh));
                    staged_base.emplace(date_key(run.date), line);
                    created = true;
                }
            } else {
                const std::size_t i = index_of(LIST_SURVEY, FIND_BY_NUMBER, run.number, ST_TIME{});
                if (i != npos) {
                    line = survey_[i].get();
                } else if (auto it = staged_survey.find(run.number); it != staged_survey.end()) {
                    line = it->second;
                } else {
                    if (survey_ids >= max_survey_counter) throw std::bad_alloc();
                    auto fresh = std::make_unique<ST_TRX_LINE>();
                    fresh->line_number = head.Line;
                    fresh->kind = LINE_KIND_SURVEY;
                    fresh->tree_id = survey_tree_id(survey_ids++);
                    fresh->records.emplace();
                    line = fresh.get();
                    new_survey.push_back(std::move(fresh));
                    staged_survey.try_emplace(line->line_number, line);
                    created = true;
                }
            }
            targets.push_back(Target{line, created});
            growth[line] += run.count;
        }

        for (const auto& [line, add] : growth) reserve_for(*line->records, add);
        reserve_lines(survey_, new_survey.size());
        reserve_lines(base_, new_base.size());

        index_touched = true;
        for (std::size_t k = 0; k < new_survey.size(); ++k) {
            survey_by_number_.try_emplace(new_survey[k]->line_number, survey_.size() + k);
            survey_by_id_.try_emplace(new_survey[k]->tree_id, survey_.size() + k);
        }
        for (std::size_t k = 0; k < new_base.size(); ++k) {
            base_by_date_.try_emplace(date_key(new_base[k]->date), base_.size() + k);
            base_by_id_.try_emplace(new_base[k]->tree_id, base_.size() + k);
        }
    } catch (const std::bad_alloc&) {
        // Entries already added would point past the lists; rebuild the index when next needed.
        if (index_touched) index_ok_ = false;
        return false;
    }

    // Commit: nothing below allocates.
    std::size_t next_survey = 0;
    std::size_t next_base = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const Run& run = runs[r];
        ST_TRX_LINE& line = *targets[r].line;
        if (targets[r].created) {
            if (run.base) {
                base_.push_back(std::move(new_base[next_base++]));
                ++base_ids_;
            } else {
                survey_.push_back(std::move(new_survey[next_survey++]));
                ++survey_ids_;
            }
            if (sink_ != nullptr) sink_->insert_item(run.base ? TREE_ROOT_BASE : TREE_ROOT_SURVEY, line.tree_id, "-");
        }
        const auto from = records.begin() + static_cast<std::ptrdiff_t>(run.first);
        line.records->insert(line.records->end(), from, from + static_cast<std::ptrdiff_t>(run.count));
        update_line_label(line);
    }
    return true;
}

float T_TRXDATA::mean_base_field() const noexcept {
    // Summed in double: a single-precision sum drifts by tens of nT over a day of readings.
    double sum = 0.0;
    std::size_t n = 0;
    for (const auto& line : base_) {
        if (!line->records) continue;
        for (const ST_TRX_RECORD& r : *line->records) sum += r.Field;
        n += line->records->size();
    }
    return n == 0 ? 0.0F : static_cast<float>(sum / static_cast<double>(n));
}

std::int32_t T_TRXDATA::line_by_tree_item(std::int32_t id, std::int16_t mode, ST_TRX_LINE*& line) const {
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

void T_TRXDATA::update_line_label(const ST_TRX_LINE& line) {
    if (sink_ == nullptr) return;
    const LabelText label = make_label(line);
    sink_->set_item_label(line.tree_id, label.view());
}

std::int32_t T_TRXDATA::count_survey_records() const noexcept {
    std::int64_t total = 0;
    for (const auto& line : survey_) total += line->record_count();
    return static_cast<std::int32_t>(std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace trx
