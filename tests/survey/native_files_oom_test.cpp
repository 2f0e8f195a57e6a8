// Native data files under memory exhaustion: allocations during a read are made to fail from
// a chosen one on; a read that fails must report it and leave the model's lines as they were.
#include "survey/binaryfile.hpp"
#include "survey/textfile.hpp"
#include "tests/survey/native_fixtures.hpp"
#include "tests/survey/failing_new.hpp"
#include "tests/survey/survey_fixtures.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <set>

namespace trx {
namespace {

using test::summary;

// Fails allocations from a spread of points through a read of the file; each failed read
// must leave the loaded model as it was, each successful one must add every reading.
void exhaust(const std::string& file, std::int64_t readings) {
  auto fresh = [](T_TRXDATA& data) {
    ASSERT_TRUE(data.add_records(
        std::vector{test::reading('S', 99, {}, 1), test::reading('A', 0, {2019, 3, 7}, 2)}));
  };
  T_TRXDATA counted;
  fresh(counted);
  failing_new::allocations = 0;
  ASSERT_TRUE(read_data_file(file, counted).ok());
  const long total = failing_new::allocations;
  std::set<long> points;
  for (long k = 0; k < 40 && k < total; ++k) points.insert(k);
  for (long k = 40; k < total; k = k * 3 / 2) points.insert(k);
  points.insert(total - 1);
  for (const long k : points) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(total));
    T_TRXDATA data;
    fresh(data);
    const auto before = summary(data);
    std::int64_t added = -1;
    Status st;
    failing_new::allocations_left = k;
    try {
      st = read_data_file(file, data, &added);
    } catch (...) {
      failing_new::allocations_left = -1;
      ADD_FAILURE() << "an exception left read_data_file";
      continue;
    }
    failing_new::allocations_left = -1;
    if (st.ok()) {
      EXPECT_EQ(added, readings);
    } else {
      EXPECT_EQ(added, 0);
      EXPECT_EQ(summary(data), before);
    }
  }
}

TEST(NativeFilesOutOfMemory, FailedReadsLeaveTheModelAsItWas) {
  test::TempDir dir;
  std::string text = "M Date Time Line Pos\r\n";
  for (int i = 0; i < 70000; ++i) {
    text += (i % 5 == 0 ? "A " : "S ") + std::string("07.03.2019 10:00:00 ") +
            std::to_string(98 + i / 20000) + " 3\r\n";
  }
  const std::string text_file = dir.path("many.trx");
  test::write_bytes(text_file, text);
  exhaust(text_file, 70000);

  T_TRXDATA lines;
  for (int n = 0; n < 30; ++n) {
    ASSERT_TRUE(lines.add_records(
        std::vector(50, test::reading(n % 3 == 0 ? 'A' : 'S', 97 + n, {2019, 3, 7}, n))));
  }
  const std::string binary_file = dir.path("many.trxb");
  ASSERT_TRUE(write_binary_file(binary_file, lines, SaveSelection::all(lines)).ok());
  exhaust(binary_file, 30 * 50);
}

}  // namespace
}  // namespace trx
