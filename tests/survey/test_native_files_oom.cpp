// Native data files under memory exhaustion: allocations during a read are made to fail from
// a chosen one on; a read that fails must report it and leave the model's lines as they were.
// This executable replaces the global operator new with a countdown hook.
#include "survey/binaryfile.hpp"
#include "survey/textfile.hpp"
#include "tests/survey/native_fixtures.hpp"
#include "tests/survey/survey_fixtures.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <set>

namespace {

long g_allocations_left = -1;  // allocations left before every further one fails; -1: off
long g_allocations = 0;        // allocations made while counting

}  // namespace

void* operator new(std::size_t size) {
    ++g_allocations;
    if (g_allocations_left >= 0) {
        if (g_allocations_left == 0) throw std::bad_alloc();
        --g_allocations_left;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace trx {
namespace {

using test::summary;

// Fails allocations from a spread of points through a read of the file; each failed read
// must leave the loaded model as it was, each successful one must add every reading.
void exhaust(const std::string& file, std::int64_t readings) {
    auto fresh = [](T_TRXDATA& data) {
        ASSERT_TRUE(data.add_records(std::vector{test::reading('S', 99, {}, 1), test::reading('A', 0, {2019, 3, 7}, 2)}));
    };
    T_TRXDATA counted;
    fresh(counted);
    g_allocations = 0;
    ASSERT_TRUE(read_data_file(file, counted).ok());
    const long total = g_allocations;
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
        g_allocations_left = k;
        try {
            st = read_data_file(file, data, &added);
        } catch (...) {
            g_allocations_left = -1;
            ADD_FAILURE() << "an exception left read_data_file";
            continue;
        }
        g_allocations_left = -1;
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
        text += (i % 5 == 0 ? "A " : "S ") + std::string("07.03.2019 10:00:00 ") + std::to_string(98 + i / 20000) + " 3\r\n";
    }
    const std::string text_file = dir.path("many.trx");
    test::write_bytes(text_file, text);
    exhaust(text_file, 70000);

    T_TRXDATA lines;
    for (int n = 0; n < 30; ++n) {
        ASSERT_TRUE(lines.add_records(std::vector(50, test::reading(n % 3 == 0 ? 'A' : 'S', 97 + n, {2019, 3, 7}, n))));
    }
    const std::string binary_file = dir.path("many.trxb");
    ASSERT_TRUE(write_binary_file(binary_file, lines, SaveSelection::all(lines)).ok());
    exhaust(binary_file, 30 * 50);
}

}  // namespace
}  // namespace trx
