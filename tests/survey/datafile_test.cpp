// Native data files in common: a save that fails or is stopped part way leaves the old file and
// no temporary file behind, through each writer.
#include "survey/binaryfile.hpp"
#include "survey/datafile.hpp"
#include "survey/textfile.hpp"
#include "tests/survey/native_fixtures.hpp"
#include "tests/survey/survey_fixtures.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

namespace trx {
namespace {

using test::read_bytes;
using test::TempDir;

// Enough readings that the file outgrows the 4 KiB the test allows a file to grow to, and the
// megabyte after which a save first asks whether to go on.
T_TRXDATA& large_model() {
  static T_TRXDATA data;
  if (data.survey_count() == 0) {
    std::vector<ST_TRX_RECORD> rows;
    for (int i = 0; i < 10000; ++i) rows.push_back(test::reading('S', 1 + i / 500, {}, i));
    EXPECT_TRUE(data.add_records(rows));
  }
  return data;
}

// A save that fails part way (a write refused) or is stopped part way (as Cancel stops it)
// keeps the old file as it was and leaves no temporary file beside it.
TEST(NativeWriters, FailedOrStoppedSaveKeepsTheOldFileAndLeavesNoTemporary) {
  const struct Case {
    const char* name;
    std::function<Status(const std::string&, const SaveGoOn&)> save;
  } cases[] = {
      {"text",
       [](const std::string& f, const SaveGoOn& go_on) {
         return write_text_file(f, large_model(), SaveSelection::all(large_model()), {}, go_on);
       }},
      {"binary",
       [](const std::string& f, const SaveGoOn& go_on) {
         return write_binary_file(f, large_model(), SaveSelection::all(large_model()), go_on);
       }},
  };
  for (const Case& c : cases) {
    for (const bool stop : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (stop ? ", stopped" : ", a write refused"));
      TempDir dir;
      const std::string target = dir.path("kept.trx");
      test::write_bytes(target, "old");
      (void)large_model();
      Status st;
      if (stop) {
        int asked = 0;
        st = c.save(target, [&] { return ++asked < 2; });  // stops at its second question
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(st.message(), save_cancelled(target).message());
      } else {
        // Files may not grow beyond 4 KiB in this process while the save runs: writes fail
        // (EFBIG).
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = 4096;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        st = c.save(target, {});
        ::setrlimit(RLIMIT_FSIZE, &saved);
      }
      EXPECT_FALSE(st.ok());
      EXPECT_EQ(read_bytes(target), "old");
      std::size_t entries = 0;
      for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.root()))
        ++entries;
      EXPECT_EQ(entries, 1U);
    }
  }
}

}  // namespace
}  // namespace trx
