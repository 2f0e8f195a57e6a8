// Data model under memory exhaustion: every allocation of an add is made to fail in turn;
// a failed add must leave lists, counts, ids and tree calls exactly as they were.
#include "survey/datafile.hpp"
#include "survey/trxdata.hpp"
#include "tests/survey/survey_fixtures.hpp"
#include "tests/survey/failing_new.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

namespace trx {
namespace {

using test::reading;

// The recording sink lives outside the model: its own bookkeeping must not trip the hook.
class PausingSink final : public TreeSink {
public:
  test::RecordingSink inner;
  void insert_item(std::int32_t root, std::int32_t id, std::string_view label) override {
    Pause p;
    inner.insert_item(root, id, label);
  }
  void set_item_label(std::int32_t id, std::string_view label) override {
    Pause p;
    inner.set_item_label(id, label);
  }
  int delete_item(std::int32_t id) override {
    Pause p;
    return inner.delete_item(id);
  }

private:
  struct Pause {
    Pause() { failing_new::paused = true; }
    ~Pause() { failing_new::paused = false; }
  };
};

struct Snapshot {
  std::vector<std::string> lines;
  std::vector<std::vector<unsigned char>> bytes;
  std::int32_t survey_count, base_count, survey_ids, base_ids;
  std::size_t calls;

  static Snapshot of(const T_TRXDATA& d, const PausingSink& sink) {
    Snapshot s{test::summary(d),       {},
               d.survey_count(),       d.base_count(),
               d.survey_id_counter(),  d.base_id_counter(),
               sink.inner.calls.size()};
    for (const auto* list : {&d.survey_lines(), &d.base_lines()}) {
      for (const auto& l : *list) {
        std::vector<unsigned char> b(l->records->size() * sizeof(ST_TRX_RECORD));
        if (!b.empty()) std::memcpy(b.data(), l->records->data(), b.size());
        s.bytes.push_back(std::move(b));
      }
    }
    return s;
  }
  bool operator==(const Snapshot&) const = default;
};

// Runs add with the k-th allocation failing for k = 0, 1, 2, ... until it succeeds; each
// failure must report false and change nothing.
void fail_each_allocation_in_turn(const std::function<void(T_TRXDATA&)>& setup,
                                  const std::function<bool(T_TRXDATA&)>& add, const char* what) {
  SCOPED_TRACE(what);
  PausingSink sink;
  T_TRXDATA data(&sink);
  setup(data);
  const Snapshot before = Snapshot::of(data, sink);
  int failures = 0;
  for (long k = 0;; ++k) {
    failing_new::allocations_left = k;
    const bool ok = add(data);
    failing_new::allocations_left = -1;
    if (ok) break;
    ++failures;
    ASSERT_TRUE(Snapshot::of(data, sink) == before)
        << "allocation " << k << " failed and changed the model";
    ASSERT_LT(k, 10000) << "add never succeeded";
  }
  EXPECT_GT(failures, 3) << "the hook did not reach the add's allocations";
  // After the failures the model still works: the add took effect once, indexes agree.
  EXPECT_FALSE(Snapshot::of(data, sink) == before);
  for (const auto& l : data.survey_lines()) {
    EXPECT_EQ(
        data.line_at(LIST_SURVEY, data.find_line(LIST_SURVEY, FIND_BY_NUMBER, l->line_number, {})),
        l.get());
  }
  for (const auto& l : data.base_lines()) {
    EXPECT_EQ(data.line_at(LIST_BASE, data.find_line(LIST_BASE, FIND_BY_ID, l->tree_id, {})),
              l.get());
  }
}

constexpr ST_TIME day1{2019, 3, 7};
constexpr ST_TIME day2{2019, 3, 8};

void two_lines_of_each(T_TRXDATA& d) {
  ASSERT_TRUE(d.add_records(
      std::vector{reading('S', 1, {}, 1), reading('S', 2, {}, 2), reading('A', 0, day1, 3)}));
}

TEST(TrxDataOutOfMemory, FailedAddChangesNothing) {
  // Appends to existing lines (whose arrays are full) mixed with new lines of both kinds.
  const std::vector<ST_TRX_RECORD> mixed{reading('S', 1, {}, 10),   reading('G', 3, {}, 11),
                                         reading('A', 0, day2, 12), reading('S', 2, {}, 13),
                                         reading('A', 0, day1, 14), reading('G', 3, {}, 15)};
  fail_each_allocation_in_turn(
      two_lines_of_each, [&](T_TRXDATA& d) { return d.add_records(mixed); }, "add_records");
  // The records are made before the hook is armed: only the model's allocations may fail.
  const std::vector<ST_TRX_RECORD> line9{reading('S', 9, {}, 20)};
  const std::vector<ST_TRX_RECORD> base1{reading('A', 0, day1, 21)};
  const std::vector<ST_TRX_RECORD> after_delete{reading('S', 2, {}, 30), reading('S', 4, {}, 31)};
  fail_each_allocation_in_turn(
      two_lines_of_each, [&](T_TRXDATA& d) { return d.add_survey_line(9, line9); },
      "add_survey_line new line");
  fail_each_allocation_in_turn(
      two_lines_of_each, [&](T_TRXDATA& d) { return d.add_base_line(day1, base1); },
      "add_base_line existing line");
  // Given-away arrays: a failed add leaves them with the caller as they were.
  for (const bool base : {false, true}) {
    const ST_TRX_RECORD record = base ? reading('A', 0, day2, 22) : reading('S', 9, {}, 23);
    fail_each_allocation_in_turn(
        two_lines_of_each,
        [&](T_TRXDATA& d) {
          failing_new::paused = true;  // the caller's array is made before the add
          std::vector<ST_TRX_RECORD> given{record};
          failing_new::paused = false;
          const bool ok = base ? d.adopt_base_line(day2, std::move(given))
                               : d.adopt_survey_line(9, std::move(given));
          if (!ok) {
            EXPECT_EQ(given.size(), 1U);
            EXPECT_EQ(std::memcmp(given.data(), &record, sizeof record), 0);
          }
          return ok;
        },
        base ? "adopt_base_line new line" : "adopt_survey_line new line");
  }
  // After a delete the index is rebuilt inside the add, which may fail as well.
  fail_each_allocation_in_turn(
      [](T_TRXDATA& d) {
        two_lines_of_each(d);
        ASSERT_EQ(d.delete_line(60001), 1);
      },
      [&](T_TRXDATA& d) { return d.add_records(after_delete); }, "add after delete");
}

// Taking back a failed read removes its lines in one pass: no index is rebuilt per removed
// line (which made refusing a file of many lines quadratic). The allocation count shows it.
TEST(TrxDataOutOfMemory, TakingBackManyLinesRebuildsNoIndex) {
  T_TRXDATA data;
  ASSERT_TRUE(data.add_records(std::vector{reading('S', 1), reading('A', 0, day1)}));
  const ModelCheckpoint mark(data);
  std::vector<ST_TRX_RECORD> rows;
  for (int i = 0; i < 2000; ++i)
    rows.push_back(reading(i % 2 ? 'S' : 'A', 100 + i,
                           ST_TIME{static_cast<std::int16_t>(2000 + i / 2), 1, 1}));
  ASSERT_TRUE(data.add_records(rows));
  ASSERT_EQ(data.survey_count() + data.base_count(), 2002);
  failing_new::allocations = 0;
  mark.restore(data);
  EXPECT_LT(failing_new::allocations, 100);
  EXPECT_EQ(data.survey_count(), 1);
  EXPECT_EQ(data.base_count(), 1);
  EXPECT_EQ(data.find_line(LIST_SURVEY, FIND_BY_NUMBER, 1, ST_TIME{}), 1);
  EXPECT_EQ(data.find_line(LIST_BASE, FIND_BY_DATE, 0, day1), 1);
}

}  // namespace
}  // namespace trx
