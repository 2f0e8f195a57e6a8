// The recovery of a copy phase that ended in the middle: which way it goes for each state the
// journal and the disk can be left in, and journals that are damaged or name files outside the
// application folders, which change nothing.
#include "apply_fixture.hpp"

#include "updater/core/copyjournal.hpp"

#include <filesystem>

namespace frelvane {
namespace {

namespace fs = std::filesystem;

class CopyJournalRecovery : public test::ApplyFixture {
protected:
  // Four targets as a copy phase leaves them after placing the first three: a and b replaced
  // (their old files under ".__old"), c new (no old file), d still staged with its backup link
  // already made.
  std::vector<CopyTarget> Interrupted() {
    std::vector<CopyTarget> targets;
    for (const char* name : {"a", "b", "c", "d"}) {
      CopyTarget t{app_ + "sub/" + name, ".Xy12Zq", {}, std::string(name) != "c"};
      if (t.hadOld) {
        t.backupSuffix = ".__old";
        Write(t.target, std::string("old ") + name);
        fs::create_hard_link(t.target, t.backup());
      }
      Write(t.staged(), std::string("new ") + name);
      if (std::string(name) != "d") fs::rename(t.staged(), t.target);
      targets.push_back(t);
    }
    return targets;
  }
  std::string Contents() {
    std::string all;
    for (const char* name : {"a", "b", "c", "d"}) all += Read(app_ + "sub/" + name) + ";";
    return all;
  }
  std::vector<std::string> Leftovers() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(app_ + "sub")) {
      const std::string name = e.path().filename().string();
      if (name.size() > 1) names.push_back(name);
    }
    if (fs::exists(CopyJournalPath(app_))) names.push_back(kCopyJournal);
    return names;
  }
  CopyRecovery Resolve() {
    return ResolveInterruptedCopy(folders_, fs_,
                                  [this](const std::string& line) { logged_.push_back(line); });
  }
};

TEST_F(CopyJournalRecovery, EachStateEndsWhollyOldOrWhollyNew) {
  struct Case {
    const char* what;
    CopyPhaseState state;
    const char* lose;      // a backup that is gone
    const char* restored;  // a target a rollback already put back (its backup gone)
    CopyRecovery expected;
    const char* contents;
  } cases[] = {
      {"placing, every backup kept", CopyPhaseState::Placing, "", "", CopyRecovery::RolledBack,
       "old a;old b;<missing>;old d;"},
      {"placing, a backup lost", CopyPhaseState::Placing, "b", "", CopyRecovery::RolledForward,
       "new a;new b;new c;new d;"},
      {"rolling back, half done", CopyPhaseState::RollingBack, "", "b", CopyRecovery::RolledBack,
       "old a;old b;<missing>;old d;"},
      {"complete", CopyPhaseState::Complete, "", "", CopyRecovery::RolledForward,
       "new a;new b;new c;new d;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(app_ + "sub");
    const auto targets = Interrupted();
    for (const auto& t : targets) {
      if (fs::path(t.target).filename() == c.lose) fs::remove(t.backup());
      if (fs::path(t.target).filename() == c.restored) fs::rename(t.backup(), t.target);
    }
    ASSERT_EQ(WriteCopyJournal(app_, c.state, targets), 0);
    EXPECT_EQ(Resolve(), c.expected);
    EXPECT_EQ(Contents(), c.contents);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    EXPECT_EQ(Resolve(), CopyRecovery::None);
  }
}

// A journal that is damaged, or whose names lead outside the application folders or are not
// names the copy makes, is kept and no file is touched.
TEST_F(CopyJournalRecovery, DamagedOrForeignJournalChangesNothing) {
  const std::string outside = root_ + "outside";
  Write(outside, "keep");
  Write(outside + ".Xy12Zq", "keep too");
  const std::string header = "frelvane copy journal 1\nplacing\n";
  const std::string journals[] = {
      "not a journal\n",
      header + "1\t" + app_ + "sub/a\t.Xy12Zq\n",                        // a field missing
      header + "1\t" + outside + "\t.Xy12Zq\t.__old\n",                  // outside the folders
      header + "1\t" + app_ + "../outside\t.Xy12Zq\t.__old\n",           // out through ".."
      header + "1\t" + app_ + "sub/a\t/../../outside\t.__old\n",         // not a staged name
      header + "1\t" + app_ + "sub/a\t.Xy12Zq\t.__old/../../outside\n",  // not a backup name
      "frelvane copy journal 1\nsideways\n",
  };
  for (const auto& journal : journals) {
    SCOPED_TRACE(journal);
    fs::remove_all(app_ + "sub");
    const auto targets = Interrupted();
    Write(CopyJournalPath(app_), journal);
    const std::string before = Contents();
    EXPECT_EQ(Resolve(), CopyRecovery::Failed);
    EXPECT_EQ(Contents(), before);
    EXPECT_TRUE(fs::exists(CopyJournalPath(app_)));
    EXPECT_EQ(Read(outside), "keep");
    EXPECT_EQ(Read(outside + ".Xy12Zq"), "keep too");
  }
}

// Names with tabs and line ends survive the journal.
TEST_F(CopyJournalRecovery, AwkwardNamesAreRecordedWhole) {
  const std::string target = app_ + "we\tird\nna me";
  CopyTarget t{target, ".Ab12Cd", ".__old3", true};
  Write(target, "old");
  fs::create_hard_link(target, t.backup());
  Write(t.staged(), "new");
  fs::rename(t.staged(), target);
  ASSERT_EQ(WriteCopyJournal(app_, CopyPhaseState::Placing, {t}), 0);
  EXPECT_EQ(Resolve(), CopyRecovery::RolledBack);
  EXPECT_EQ(Read(target), "old");
  EXPECT_FALSE(fs::exists(t.backup()));
}

}  // namespace
}  // namespace frelvane
