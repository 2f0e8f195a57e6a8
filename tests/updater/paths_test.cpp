// Path, file and text helpers.
#include "updater/core/paths.hpp"

#include "fakes.hpp"
#include "updater/core/entrytexts.hpp"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace frelvane {
namespace {

namespace fs = std::filesystem;

// Fixed folders for the macro tests: only appDir comes from the caller, and the expected
// expansions below are written against these strings. {commonstartup} and {pf} resolve to paths
// that none of these fields hold.
MacroFolders Folders(const std::string& app) {
  MacroFolders f;
  f.appDir = app;
  f.desktop = "/home/u/Desktop";
  f.documents = "/home/u/Documents";
  f.userMenus = "/home/u/.local/share/applications";
  f.userStartup = "/home/u/.config/autostart";
  return f;
}

// The temporary stream is destroyed at the end of the statement, so the file is flushed and closed
// before the next line reads or moves it. The default "x" makes the file non-empty.
void Touch(const std::string& path, const std::string& text = "x") {
  std::ofstream(path, std::ios::binary) << text;
}

// A missing file reads as "<missing>", so an expectation fails with a readable value instead of
// dereferencing an empty optional.
std::string Slurp(const std::string& path) {
  auto t = ReadWholeFile(path);
  return t ? *t : std::string("<missing>");
}

TEST(PathHelpers, PureTables) {
  const MacroFolders f = Folders("/app/");
  // Backslashes become slashes and a relative path is joined to the base. An absolute path is kept
  // as it is, and a leading pair of backslashes is dropped, so "\\x" still lands under the base.
  EXPECT_EQ(MakeAbsolutePath("/app/", "sub\\x.dll"), "/app/sub/x.dll");
  EXPECT_EQ(MakeAbsolutePath("/app/", "sub/x.dll"), "/app/sub/x.dll");
  EXPECT_EQ(MakeAbsolutePath("/app/", "/opt/x.dll"), "/opt/x.dll");
  EXPECT_EQ(MakeAbsolutePath("/app/", "\\\\x"), "/app/x");

  // {app} already ends in a slash, and a backslash written right after it does not produce a
  // doubled separator.
  EXPECT_EQ(ExpandPathMacros("/app/", "{app}plugins\\a.dll", f), "/app/plugins/a.dll");
  EXPECT_EQ(ExpandPathMacros("/app/", "{app}\\plugins\\a.dll", f), "/app/plugins/a.dll");
  EXPECT_EQ(ReplacePathMacros("{desktop}\\x.desktop", f), "/home/u/Desktop/x.desktop");
  // {commondesktop} maps to the user's desktop too, and both macros in one text are replaced.
  EXPECT_EQ(ReplacePathMacros("{commondesktop}/{desktop}", f), "/home/u/Desktop/home/u/Desktop");
  EXPECT_EQ(ReplacePathMacros("{startup}/a.desktop", f), "/home/u/.config/autostart/a.desktop");
  EXPECT_EQ(ReplacePathMacros("{commonstartup}/a", f), "/etc/xdg/autostart/a");
  EXPECT_EQ(ReplacePathMacros("{pf}/x", f), "/opt/x");
  EXPECT_EQ(ReplacePathMacros("{sys}{app}x", f), "{sys}{app}x");  // only the first of the group
  // {target} expands to appDir, but the {app} after it stays literal, just as with {sys} above.
  EXPECT_EQ(ReplacePathMacros("{target}{app}x", f), "/app/{app}x");

  // A single slash joins base and file, and backslashes in the file become slashes. The scheme
  // keeps its case, a doubled slash in the path is collapsed, an empty file adds no trailing
  // slash, and the query is left untouched.
  EXPECT_EQ(NormalizeUrl("http://h/u", "a\\b.zip"), "http://h/u/a/b.zip");
  EXPECT_EQ(NormalizeUrl("http://h/u/", "a\\b.zip"), "http://h/u/a/b.zip");
  EXPECT_EQ(NormalizeUrl("Http://h/u", "a.zip"), "Http://h/u/a.zip");
  EXPECT_EQ(NormalizeUrl("HTTPS://h//u", ""), "HTTPS://h/u");
  EXPECT_EQ(NormalizeUrl("http://h/u", "a.php?next=http://x//y"),
            "http://h/u/a.php?next=http://x//y");

  // Pieces are trimmed of spaces (" x " gives "x"). Empty pieces are kept, including a trailing
  // one, so "," gives two empty pieces while "" gives none.
  struct Split {
    const char* text;
    std::vector<std::string> pieces;
  } splits[] = {
      {"a, b", {"a", "b"}}, {"a,,b", {"a", "", "b"}}, {"a,b,", {"a", "b", ""}},
      {",", {"", ""}},      {" x ", {"x"}},           {"", {}},
  };
  for (const auto& s : splits) {
    // The output starts non-empty to show that SplitString replaces it rather than appending; the
    // return value is the piece count.
    std::vector<std::string> got{"stale"};
    EXPECT_EQ(SplitString(s.text, ',', got), static_cast<int>(s.pieces.size())) << s.text;
    EXPECT_EQ(got, s.pieces) << s.text;
  }

  // The last component is dropped; a name without a slash gives "", and a path ending in a slash
  // comes back unchanged.
  EXPECT_EQ(GetParentFolder("/A/b.exe"), "/A");
  EXPECT_EQ(GetParentFolder("b.exe"), "");
  EXPECT_EQ(GetParentFolder("/A/"), "/A/");
  EXPECT_TRUE(IsXmlFileName("a.XML"));
  // A bare ".xml" is refused, so the extension needs a name before it; "a.XML" shows that the
  // check ignores case.
  EXPECT_FALSE(IsXmlFileName(".xml"));
}

TEST(PathHelpers, ResolveContainedPath) {
  const std::string root = test::FreshFolder("contained");
  const std::string app = root + "app/";
  fs::create_directories(app + "sub");
  // "out" leads from inside appDir to /etc, while "in" leads to a folder that stays inside;
  // containment must be judged on the resolved target.
  fs::create_symlink("/etc", app + "out");
  fs::create_symlink(app + "sub", app + "in");
  MacroFolders f = Folders(app);
  // The desktop is moved under the test folder so that the {desktop} case resolves to a real
  // place.
  f.desktop = root + "Desktop";
  // A nullopt want means the path is refused. Folders that do not exist yet ("new/deeper") are
  // allowed, and "sub\..\x.dll" collapses to appDir before the check.
  struct Case {
    std::string path;
    std::optional<std::string> want;
  } cases[] = {
      {"sub/x.dll", app + "sub/x.dll"},
      {"sub\\..\\x.dll", app + "x.dll"},
      {"new/deeper/x", app + "new/deeper/x"},
      {"../x", std::nullopt},
      {"a/../../x", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"out/passwd", std::nullopt},  // a link in appdir pointing out
      {"in/x", app + "sub/x"},       // a link that stays inside
      {"{desktop}/x.desktop", root + "Desktop/x.desktop"},
      {"{sys}/x.dll", std::nullopt},
      {"../../../../../../..", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = ResolveContainedPath(c.path, f);
    // Compare against the real form of the temp folder, which may itself lie behind a link.
    std::optional<std::string> want = c.want;
    if (want) want = fs::weakly_canonical(*want).string();
    EXPECT_EQ(got, want) << c.path;
  }
}

// Sets environment variables for one scope and puts the old values back.
class ScopedEnv {
public:
  // Each call saves the current value, even for a name set before. For XDG_DESKTOP_DIR the entries
  // are the original, then null three times, then "/", and the reverse restore in the destructor
  // writes the original last.
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    // The getenv pointer is copied into a string at once, because the setenv or unsetenv below may
    // invalidate it.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Restoring newest first leaves each variable at the value it had before the first Set.
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }

private:
  // Name and earlier value; nullopt means the variable was not set.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A user folder set to the home folder itself (xdg-user-dirs does so for a removed Desktop) or to
// "/" counts as unset: nothing is allowed through it.
TEST(PathHelpers, UserFolderThatIsHomeOrRootIsUnset) {
  const std::string root = test::FreshFolder("userdirs");
  const std::string home = root + "home/u";
  const std::string app = root + "app/";
  fs::create_directories(home + "/.config");
  fs::create_directories(home + "/Documents");
  fs::create_directories(app);
  // The desktop entry names the home folder itself, and the documents entry names a real folder
  // that must survive the check.
  std::ofstream(home + "/.config/user-dirs.dirs", std::ios::binary)
      << "XDG_DESKTOP_DIR=\"$HOME/\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n";
  ScopedEnv env;
  env.Set("HOME", home.c_str());
  // With these cleared, HOME and the user-dirs.dirs written above decide the folders.
  env.Set("XDG_CONFIG_HOME", nullptr);
  env.Set("XDG_DATA_HOME", nullptr);
  env.Set("XDG_DESKTOP_DIR", nullptr);
  env.Set("XDG_DOCUMENTS_DIR", nullptr);
  struct Case {
    const char* desktopEnv;  // XDG_DESKTOP_DIR, or null for user-dirs.dirs
  } cases[] = {{nullptr}, {"/"}, {"//"}};
  for (const auto& c : cases) {
    env.Set("XDG_DESKTOP_DIR", c.desktopEnv);
    const MacroFolders f = MacroFolders::FromEnvironment(app);
    const char* label = c.desktopEnv ? c.desktopEnv : "user-dirs.dirs";
    // Only the bad folder is dropped; documents keeps its value in every case.
    EXPECT_EQ(f.desktop, "") << label;
    EXPECT_EQ(f.documents, home + "/Documents") << label;
    // Without the check, "{desktop}.bashrc" with no slash would reach a dotfile in home.
    // {commondesktop} maps to the desktop, so it must be refused as well.
    for (const char* refused :
         {"{desktop}/.bashrc", "{desktop}.bashrc", "{commondesktop}/.ssh/authorized_keys"}) {
      EXPECT_EQ(ResolveContainedPath(refused, f), std::nullopt) << label << " " << refused;
      EXPECT_EQ(ResolveListPath(refused, f), std::nullopt) << label << " " << refused;
    }
    // Other macros and plain relative paths still resolve once the desktop is unset.
    EXPECT_TRUE(ResolveContainedPath("{document}/x.txt", f).has_value()) << label;
    EXPECT_TRUE(ResolveContainedPath("x.dll", f).has_value()) << label;
  }
}

// CRLF, LF and NUL each end a line, while a lone CR stays in the text. A 5000-byte line is kept, a
// line longer than kMaxLineBytes is skipped whole, and a final line without a newline is still
// returned.
TEST(ReadAnsiLine, ByteFixture) {
  const std::string bytes = std::string("crlf\r\nlf\nnul") + '\0' + "lone\rcr\n" +
                            std::string(5000, 'x') + "\n" + std::string(kMaxLineBytes + 1, 'y') +
                            "\nlast";
  LineReader reader(bytes);
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadAnsiLine(line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"crlf", "lf", "nul", "lone\rcr",
                                             std::string(5000, 'x'), "last"}));
  EXPECT_FALSE(reader.ReadAnsiLine(line));
}

TEST(MoveFileWithRetry, FailingRenameKeepsOldTarget) {
  const std::string dir = test::FreshFolder("move");
  Touch(dir + "new", "new");
  Touch(dir + "target", "old");
  test::FaultyFileSystem faulty;
  faulty.renameError = EBUSY;
  // Every rename fails. The test expects 20 attempts with 19 waits of kMoveRetryDelay between
  // them, none after the last, and both files unchanged.
  faulty.renameFailures = -1;
  test::FakeClock clock;
  EXPECT_FALSE(MoveFileWithRetry(dir + "new", dir + "target", faulty, clock));
  EXPECT_EQ(Slurp(dir + "target"), "old");
  EXPECT_EQ(Slurp(dir + "new"), "new");
  EXPECT_EQ(faulty.renames, 20);
  EXPECT_EQ(clock.slept, 19 * kMoveRetryDelay);

  // The move succeeds after three failed renames; the move that follows fails because its source
  // does not exist.
  faulty.renameFailures = 3;
  EXPECT_TRUE(MoveFileWithRetry(dir + "new", dir + "target", faulty, clock));
  EXPECT_EQ(Slurp(dir + "target"), "new");
  EXPECT_FALSE(MoveFileWithRetry(dir + "missing", dir + "target", faulty, clock));
}

TEST(MoveFileWithRetry, AcrossFileSystems) {
  const std::string dir = test::FreshFolder("cross");
  // The source lies outside the test folder, usually on another file system, so the move may need
  // a copy. The mode, the removal of the source and the absence of any leftover temp file are then
  // checked.
  const std::string source = "/dev/shm/frelvane-move-" + std::to_string(getpid());
  Touch(source, "payload");
  ::chmod(source.c_str(), 0640);
  Touch(dir + "target", "old");
  test::FakeClock clock;
  ASSERT_TRUE(MoveFileWithRetry(source, dir + "target", FileSystem::Real(), clock));
  EXPECT_EQ(Slurp(dir + "target"), "payload");
  EXPECT_FALSE(fs::exists(source));
  // Masking with perms::all drops special bits, leaving the expected 0640.
  EXPECT_EQ(fs::status(dir + "target").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()),
            1);  // no temp left
}

TEST(OldFiles, DeletedOverTwoStartsOnlyInsideAndWithOldSuffix) {
  const std::string root = test::FreshFolder("oldfiles");
  const std::string app = root + "app/";
  fs::create_directories(app);
  MacroFolders f = Folders(app);
  Touch(app + "a.dll.__old");
  Touch(app + "b.dll.__old3");
  Touch(app + "keep.txt");
  Touch(root + "outside.__old");
  test::FaultyFileSystem faulty;
  for (const std::string& p : std::vector<std::string>{
           app + "a.dll.__old", "b.dll.__old3", app + "keep.txt", root + "outside.__old",
           std::string("/etc/x.__old"), app + "gone.__old"}) {
    AddOldFile(app, p, faulty);
  }
  // The list file begins with a CRLF before its first entry.
  EXPECT_EQ(Slurp(app + kOldFilesList).substr(0, 2), "\r\n");
  std::vector<std::string> logged;
  faulty.unlinkError = EBUSY;
  // The path is canonical, so it matches the form in which the delete reaches the file system.
  faulty.unlinkFailPath = fs::weakly_canonical(app + "a.dll.__old").string();
  DeleteOldFiles(
      f, [&](const std::string& l) { logged.push_back(l); }, faulty);
  EXPECT_TRUE(fs::exists(app + "a.dll.__old"));
  EXPECT_FALSE(fs::exists(app + "b.dll.__old3"));
  EXPECT_TRUE(fs::exists(app + kOldFilesList));  // one delete failed: whole list kept
  // The missing gone.__old logs nothing, so a file already gone is not an error.
  EXPECT_EQ(logged.size(), 3u);                  // keep.txt, outside, /etc

  faulty.unlinkError = 0;
  // A null logger is accepted.
  DeleteOldFiles(f, nullptr, faulty);
  EXPECT_FALSE(fs::exists(app + "a.dll.__old"));
  EXPECT_FALSE(fs::exists(app + kOldFilesList));
  EXPECT_TRUE(fs::exists(app + "keep.txt"));
  EXPECT_TRUE(fs::exists(root + "outside.__old"));
}

TEST(OldFiles, LinksAreDeletedAsLinksNeverTheirTargets) {
  const std::string root = test::FreshFolder("oldlinks");
  const std::string app = root + "app/";
  fs::create_directories(app);
  MacroFolders f = Folders(app);
  Touch(app + "keep.txt", "keep");
  Touch(root + "outside.txt", "outside");
  // Only the link's own name and place decide. a.__old and b.__old1 are removed as links while
  // their targets keep their bytes; c.__old lies outside, and d.txt has no old suffix.
  fs::create_symlink(app + "keep.txt", app + "a.__old");       // inside, pointing inside
  fs::create_symlink(root + "outside.txt", app + "b.__old1");  // inside, pointing outside
  fs::create_symlink(app + "keep.txt", root + "c.__old");      // outside every allowed folder
  fs::create_symlink(app + "keep.txt", app + "d.txt");         // a link to an old-file name
  for (const std::string& p : {app + "a.__old", app + "b.__old1", root + "c.__old", app + "d.txt"})
    AddOldFile(app, p);
  DeleteOldFiles(f, nullptr);
  EXPECT_FALSE(fs::is_symlink(app + "a.__old"));
  EXPECT_FALSE(fs::is_symlink(app + "b.__old1"));
  EXPECT_TRUE(fs::is_symlink(root + "c.__old"));
  EXPECT_TRUE(fs::is_symlink(app + "d.txt"));
  EXPECT_EQ(Slurp(app + "keep.txt"), "keep");
  EXPECT_EQ(Slurp(root + "outside.txt"), "outside");
}

TEST(PathHelpers, CreateDirectoryChainAndNodes) {
  const std::string dir = test::FreshFolder("chain");
  // Mixed separators are accepted, and the last component counts as a file name, so it is not
  // created.
  CreateDirectoryChain(dir + "A\\B/c.txt");
  EXPECT_TRUE(IsDirectory(dir + "A/B"));
  EXPECT_FALSE(fs::exists(dir + "A/B/c.txt"));

  pugi::xml_document doc;
  // The C++ "\\n" puts a backslash and n into the XML text. GetNodeText turns it into CRLF, takes
  // in the child's text, and trims only the outer whitespace.
  ASSERT_TRUE(doc.load_string("<d a='v'>  one <b>two\\n</b> three </d>"));
  const auto node = doc.child("d");
  EXPECT_EQ(GetNodeName(node), "d");
  EXPECT_EQ(GetNodeText(node), "one two\r\n three");
  // A null node and a missing attribute both give "".
  EXPECT_EQ(GetNodeText(pugi::xml_node()), "");
  EXPECT_EQ(GetAttributeText(node, "a"), "v");
  EXPECT_EQ(GetAttributeText(node, "missing"), "");
}

TEST(PathHelpers, RegisterDll) {
  const std::string mark = test::FreshFolder("register") + "registered";
  ::setenv("FRELVANE_TEST_REGISTER_MARK", mark.c_str(), 1);
  EXPECT_TRUE(RegisterDll(FRELVANE_TEST_REGISTER_MODULE));
  EXPECT_TRUE(fs::exists(mark));
  EXPECT_FALSE(RegisterDll(FRELVANE_TEST_PLAIN_MODULE));  // loads, but has no entry point
  EXPECT_FALSE(RegisterDll("libm.so.6"));                 // only absolute paths are loaded
  // A missing file fails without an error escaping.
  EXPECT_FALSE(RegisterDll("/nonexistent/lib.so"));
  ::unsetenv("FRELVANE_TEST_REGISTER_MARK");
}

}  // namespace
}  // namespace frelvane
