// The frelvane program itself, copied into a temporary installation and run without a display:
// a whole update from nginx on loopback in the silent road (files, a sub-list and a command file),
// the same with a corrupted file (nothing installed), the check's exit code, and a prefetch that
// finds another one running; with a display, a missing window library, the wizard, the minimal
// window of an update and of a check, and a tray notifier that checks once.
#include "list_signer.hpp"
#include "process_fixture.hpp"
#include "updater/core/textutil.hpp"
#include "updater/core/updateapp.hpp"
#include "xvfb_display.hpp"  // WaitFor

#include <sys/statvfs.h>

namespace frelvane {
namespace {

namespace fs = std::filesystem;
using test::ProcessTest;
using test::Sha256Of;

TEST_F(ProcessTest, SilentRoadUpdatesAnInstallationFromLoopback) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  const std::string list = Serve(nginx, "");
  OldInstallation();
  Ini(nginx.Url("/upd.xml"));
  EXPECT_EQ(Run({"/silence"}), 4);  // a.dll, lib/b.so, post.xml, s.dat stay in the list
  EXPECT_EQ(Read(app_ + "a.dll"), "new a");
  EXPECT_EQ(Read(app_ + "lib/b.so"), "new b");
  EXPECT_EQ(Read(app_ + "s.dat"), "new s");
  EXPECT_TRUE(fs::exists(app_ + "made-by-command"));
  EXPECT_EQ(Read(app_ + "frelvane.xml"), list);
  EXPECT_NE(Read(app_ + "sub.xml").find("s.dat"), std::string::npos);
}

TEST_F(ProcessTest, CorruptedFileInstallsNothing) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  Serve(nginx, "tampered b");
  OldInstallation();
  Ini(nginx.Url("/upd.xml"));
  EXPECT_EQ(Run({"silence"}), 4);
  EXPECT_EQ(Read(app_ + "a.dll"), "old a");
  EXPECT_FALSE(fs::exists(app_ + "lib/b.so"));
  EXPECT_FALSE(fs::exists(app_ + "made-by-command"));
  EXPECT_EQ(Read(app_ + "frelvane.xml"), "<update><file path='a.dll' ver='1'/></update>");
}

// A file the server does not have (404), in the silent road with Auto Next: the log names the
// entry, the server's status and the file's address, without the credentials the address carries.
TEST_F(ProcessTest, MissingFileLogsTheServersStatusAndAddress) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  Write(nginx.www() + "files/a.dll", "new a");
  const std::string hostAndPath = nginx.Url("/files/").substr(std::string("http://").size());
  Write(nginx.www() + "upd.xml", "<update><fileurl>http://user:secret@" + hostAndPath +
                                     "{filename}</fileurl><file path='a.dll' ver='2' sha256='" +
                                     Sha256Of("new a") +
                                     "'/><file path='gone.dat' ver='1'/></update>");
  OldInstallation();
  Ini(nginx.Url("/upd.xml"), "Log=upd.log\nAutoNext=1\n");
  EXPECT_NE(Run({"silence"}), -1);
  const std::string log = Read(app_ + "upd.log");
  EXPECT_NE(log.find("error[gone.dat]: HTTP 404 for http://***@" + hostAndPath + "gone.dat\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("secret"), std::string::npos) << log;
  EXPECT_EQ(Read(app_ + "a.dll"), "old a");  // nothing is installed while a file is missing
}

// A list in a folder whose name needs encoding, given encoded, with entry names that need
// encoding too: the list's address is used as given and each name is encoded once, so every file
// installs at the first try and the log holds no failed address.
TEST_F(ProcessTest, ListInAnEncodedFolderInstallsNamesThatNeedEncoding) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  const std::string folder = nginx.www() + "Feld M\xC3\xA4rz 2026/";
  const std::pair<std::string, std::string> files[] = {
      {"sp ace.txt", "one"}, {"Line #3 (repeat)/x%y&z'q.txt", "two"}, {"plain.txt", "three"}};
  std::string list = "<update><fileurl>{listurl-base}/files/{filename}</fileurl>";
  for (const auto& [name, body] : files) {
    Write(folder + "files/" + name, body);
    list += "<file path=\"" + ReplaceAll(ReplaceAll(name, "&", "&amp;"), "'", "&apos;") +
            "\" ver=\"2\" sha256=\"" + Sha256Of(body) + "\"/>";
  }
  Write(folder + "upd.xml", list + "</update>");
  OldInstallation();
  Ini(nginx.Url("/Feld%20M%C3%A4rz%202026/upd.xml"), "Log=upd.log\nAutoNext=1\n");
  EXPECT_NE(Run({"silence"}), -1);
  for (const auto& [name, body] : files) EXPECT_EQ(Read(app_ + name), body) << name;
  const std::string log = Read(app_ + "upd.log");
  for (const char* failure : {"bad/illegal", "error[", "%25"}) {
    EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;
  }
}

// A command file that runs itself ends once (no stack overflow) and the update goes on.
TEST_F(ProcessTest, CommandFileThatRunsItselfRunsOnceAndTheUpdateGoesOn) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  const std::string list =
      Serve(nginx, "", "<c><path name='{app}made-by-command'/><run file='{app}post.xml'/></c>");
  OldInstallation();
  Ini(nginx.Url("/upd.xml"), "Log=upd.log\n");
  EXPECT_EQ(Run({"silence"}), 4);
  EXPECT_EQ(Read(app_ + "a.dll"), "new a");
  EXPECT_TRUE(fs::exists(app_ + "made-by-command"));
  EXPECT_EQ(Read(app_ + "frelvane.xml"), list);
  EXPECT_NE(Read(app_ + "upd.log").find("Command file not run["), std::string::npos);
}

// A target whose folder is a file fails the copy: nothing of the update is installed, no command
// file runs, the application starts unchanged; once the folder is free the next run completes.
TEST_F(ProcessTest, CopyFailureOnOneEntryChangesNothingAndTheRetryCompletes) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  const std::string list = Serve(nginx, "");
  OldInstallation();
  Write(app_ + "lib", "a file where the folder of lib/b.so goes");
  const std::string started = Application();
  Ini(nginx.Url("/upd.xml"), "Log=upd.log\n[APPLICATION]\nApplication=echo-app\n[Frelvane]\n");
  EXPECT_EQ(Run({"silence"}), 4);
  EXPECT_EQ(Read(app_ + "a.dll"), "old a");
  EXPECT_FALSE(fs::exists(app_ + "made-by-command"));
  EXPECT_FALSE(fs::exists(app_ + "post.xml"));
  EXPECT_EQ(Read(app_ + "frelvane.xml"), "<update><file path='a.dll' ver='1'/></update>");
  EXPECT_NE(Read(app_ + "upd.log").find("Update not completed: "), std::string::npos);
  EXPECT_TRUE(WaitForFile(started));

  fs::remove(app_ + "lib");
  fs::remove(started);
  EXPECT_EQ(Run({"silence"}), 4);
  EXPECT_EQ(Read(app_ + "a.dll"), "new a");
  EXPECT_EQ(Read(app_ + "lib/b.so"), "new b");
  EXPECT_TRUE(fs::exists(app_ + "made-by-command"));
  EXPECT_EQ(Read(app_ + "frelvane.xml"), list);
  EXPECT_TRUE(WaitForFile(started));
}

// An update that needs administrator rights, run by an unprivileged user whose elevation is
// declined (pkexec ends with 126) or impossible (no pkexec): the refusal is logged, the application
// starts unchanged and the list saved for the elevated copy is removed.
TEST_F(ProcessTest, RefusedElevationStartsTheApplicationUnchanged) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  Serve(nginx, "");
  OldInstallation();
  const std::string started = Application("bin/echo-app");
  Ini(nginx.Url("/upd.xml"), "[APPLICATION]\nApplication=bin/echo-app\n[Frelvane]\n");
  const std::string fakeBin = AsNobody();
  Write(fakeBin + "pkexec", "#!/bin/sh\ntouch " + fakeBin + "asked\nexit 126\n");
  ::chmod((fakeBin + "pkexec").c_str(), 0755);
  const std::string saved =
      root_ + "cache/frelvane/" + ListNameFromUrl(nginx.Url("/upd.xml")) + ".lst";
  for (const std::string& path : {fakeBin + ":/usr/bin:/bin", std::string("/nonexistent")}) {
    SCOPED_TRACE(path);
    path_ = path;
    fs::remove(started);
    EXPECT_EQ(Run({"silence"}), 4);
    EXPECT_EQ(Read(app_ + "a.dll"), "old a");
    EXPECT_FALSE(fs::exists(saved));
    EXPECT_TRUE(WaitForFile(started));
  }
  EXPECT_TRUE(fs::exists(fakeBin + "asked"));
}

// An update that needs administrator rights, asked for by an unprivileged user whose check also
// starts the list prefetch; the fake pkexec (a set-user-id root copy of the test program) runs the
// elevated copy as root, as pkexec does. The asking process ends at once with the entry count; the
// elevated copy continues with the list the asking process saved (no second check or download),
// replaces the files and starts the application as the asking user, never as root.
TEST_F(ProcessTest, ElevatedCopyUsesTheSavedListAndStartsTheApplicationAsTheAskingUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  const std::string served = test::FreshFolder("nginx");
  test::NginxServer nginx(served, {}, {}, " access_log " + served + "access.log;");
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  const std::string list = Serve(nginx, "");
  OldInstallation();
  const std::string started = Application("bin/ids-app");
  Ini(nginx.Url("/upd.xml"),
      "Log=bin/upd.log\n[APPLICATION]\nApplication=bin/ids-app\n[Frelvane]\n");
  const std::string fakeBin = AsNobody();
  if (!SetUserIdPkexec(fakeBin)) {
    GTEST_SKIP() << "the test folder's file system ignores set-user-id programs";
  }
  const std::string saved =
      root_ + "cache/frelvane/" + ListNameFromUrl(nginx.Url("/upd.xml")) + ".lst";
  const auto requests = [&](const std::string& path) {
    const std::string log = Read(served + "access.log");
    int n = 0;
    for (auto at = log.find("GET " + path + " "); at != std::string::npos;
         at = log.find("GET " + path + " ", at + 1)) {
      ++n;
    }
    return n;
  };
  EXPECT_EQ(Run({"silence"}), 4);
  EXPECT_TRUE(fs::exists(fakeBin + "pkexec.asked"));
  ASSERT_TRUE(WaitForFile(started)) << Read(app_ + "bin/upd.log");
  EXPECT_EQ(Read(started), "65534 65534 65534 65534 65534 /nonexistent nobody");
  EXPECT_EQ(Read(app_ + "a.dll"), "new a");
  EXPECT_EQ(Read(app_ + "lib/b.so"), "new b");
  EXPECT_EQ(Read(app_ + "s.dat"), "new s");
  EXPECT_TRUE(fs::exists(app_ + "made-by-command"));
  EXPECT_EQ(Read(app_ + "frelvane.xml"), list);
  // The list: once by the asking check, once by the prefetch; each file once.
  EXPECT_TRUE(test::WaitFor([&] { return requests("/upd.xml") >= 2; }));
  EXPECT_EQ(requests("/upd.xml"), 2) << Read(served + "access.log");
  EXPECT_EQ(requests("/files/a.dll"), 1) << Read(served + "access.log");
  const std::string log = Read(app_ + "bin/upd.log");
  EXPECT_EQ(log.find("try to download the list file"), log.rfind("try to download the list file"))
      << log;
  EXPECT_NE(log.find("continue update as administrator"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(saved));
  // What the elevated copy installed belongs to root (bin/ is the user's, for the application's
  // output): the lists fetched into the user's folder are installed as copies, not moved in with
  // the user as their owner.
  for (const auto& entry : fs::recursive_directory_iterator(app_)) {
    const std::string path = entry.path().string();
    struct stat st {};
    if (path.rfind(app_ + "bin", 0) == 0 || ::lstat(path.c_str(), &st) != 0) continue;
    EXPECT_EQ(st.st_uid, 0u) << path;
  }
}

// A server that trickles one byte a second: the attempt ends at the low-speed floor, the file is
// given up, no further run of the download follows (the log says why), and the silent road starts
// the application.
TEST_F(ProcessTest, TricklingServerIsGivenUpInBoundedTimeAndTheApplicationStarts) {
  test::NginxServer nginx(test::FreshFolder("nginx"), {}, {}, " location /slow/ { limit_rate 1; }");
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  const std::string big(400, 'x');
  Write(nginx.www() + "slow/big.bin", big);
  Write(nginx.www() + "upd.xml",
        "<update><fileurl>{listurl-base}/slow/{filename}</fileurl>"
        "<file path='big.bin' ver='2' sha256='" +
            Sha256Of(big) + "'/></update>");
  OldInstallation();
  const std::string started = Application();
  Ini(nginx.Url("/upd.xml"),
      "Log=upd.log\nLowSpeedSeconds=2\nFileGiveUpSeconds=3\n"
      "[APPLICATION]\nApplication=echo-app\n[Frelvane]\n");
  const auto began = std::chrono::steady_clock::now();
  EXPECT_NE(Run({"silence"}), -1);  // -1: still downloading after a minute
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(45));
  EXPECT_FALSE(fs::exists(app_ + "big.bin"));
  const std::string log = Read(app_ + "upd.log");
  EXPECT_NE(log.find("big.bin: Timeout was reached"), std::string::npos) << log;
  EXPECT_NE(log.find("not downloaded again: the last run completed no further file"),
            std::string::npos)
      << log;
  EXPECT_TRUE(WaitForFile(started));
}

TEST_F(ProcessTest, CheckExitsWithTheEntryCountClamped) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  std::string four = "<update>", many = "<update>";
  for (int i = 0; i < 300; ++i) {
    const std::string file = "<file path='f" + std::to_string(i) + "' ver='1'/>";
    if (i < 4) four += file;
    many += file;
  }
  Write(nginx.www() + "four.xml", four + "</update>");
  Write(nginx.www() + "many.xml", many + "</update>");
  Ini(nginx.Url("/four.xml"), "QuickCheck=0\n");
  EXPECT_EQ(Run({"checkforupdates"}), 4);
  Ini(nginx.Url("/many.xml"), "QuickCheck=0\n");
  EXPECT_EQ(Run({"checkforupdates"}), 255);
}

// A check of signed lists leaves neither the sub-list nor its signature in the temp area, and the
// update that follows leaves no signature whose list is gone.
TEST_F(ProcessTest, CheckLeavesNoSubListSignatureInTheTempArea) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  const test::ListSigner signer;
  const std::string list = Serve(nginx, "");
  Write(nginx.www() + "upd.xml.sig", signer.Sign(list));
  Write(nginx.www() + "files/sub.xml.sig", signer.Sign(Read(nginx.www() + "files/sub.xml")));
  std::ofstream(app_ + "frelvane.ini")
      << "[UPDATEINFO]\nListURL=" << nginx.Url("/upd.xml")
      << "\nListPublicKey=" << signer.PublicKey() << "\n[Frelvane]\nQuickCheck=0\n";
  EXPECT_EQ(Run({"checkforupdates"}), 4);  // both lists verified: a.dll, lib/b.so, post.xml, s.dat
  const std::string area = root_ + "cache/frelvane/" + ListNameFromUrl(nginx.Url("/upd.xml")) + "/";
  ASSERT_TRUE(fs::is_directory(area));
  for (const auto& entry : fs::recursive_directory_iterator(area)) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.rfind("__sub.xml", 0), std::string::npos) << entry.path();
  }
  EXPECT_EQ(Run({"silence"}), 4);
  EXPECT_EQ(Read(app_ + "s.dat"), "new s");
  for (const auto& entry : fs::recursive_directory_iterator(root_ + "cache/frelvane/")) {
    const std::string path = entry.path().string();
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".sig") == 0) {
      EXPECT_TRUE(fs::exists(path.substr(0, path.size() - 4))) << path << " without its list";
    }
  }
}

TEST_F(ProcessTest, MostSimpleSkinUpdatesInTheMinimalWindowByItself) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  const std::string list = Serve(nginx, "");
  OldInstallation();
  Ini(nginx.Url("/upd.xml"), "Skin=MostSimple\n");
  CopyWindowLibrary();
  EXPECT_EQ(Run({}, true), 4);  // the entries of the update, as on the silent road
  EXPECT_EQ(Read(app_ + "a.dll"), "new a");
  EXPECT_EQ(Read(app_ + "lib/b.so"), "new b");
  EXPECT_EQ(Read(app_ + "s.dat"), "new s");
  EXPECT_TRUE(fs::exists(app_ + "made-by-command"));
  EXPECT_EQ(Read(app_ + "frelvane.xml"), list);
}

TEST_F(ProcessTest, CheckWithAWindowShowsTheMinimalWindowAndEndsByItself) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  Write(nginx.www() + "two.xml",
        "<update><file path='f0' ver='1'/><file path='f1' ver='1'/></update>");
  Ini(nginx.Url("/two.xml"), "QuickCheck=0\nShowWhenCheck=1\n");
  CopyWindowLibrary();
  EXPECT_EQ(Run({"checkforupdates"}, true), 2);
}

TEST_F(ProcessTest, TrayWithoutAPeriodEndsAfterACheckThatFoundNothing) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  Write(nginx.www() + "same.xml", "<update><file path='a.dll' ver='1'/></update>");
  OldInstallation();
  Ini(nginx.Url("/same.xml"), "QuickCheck=0\n");
  EXPECT_EQ(Run({"-icon"}, true, root_ + "err"), EXIT_FAILURE);  // the notifier is a window
  CopyWindowLibrary();
  EXPECT_EQ(Run({"-icon"}, true), 0);
}

TEST_F(ProcessTest, PrefetchEndsAtOnceWhileAnotherRuns) {
  const std::string listUrl = "http://127.0.0.1:9/upd.xml";
  Ini(listUrl);
  fs::create_directories(root_ + "cache/frelvane");
  ::chmod((root_ + "cache/frelvane").c_str(), 0700);
  const auto other = TryAcquirePrefetchGuard(root_ + "cache/frelvane/", ListNameFromUrl(listUrl));
  ASSERT_TRUE(other);
  EXPECT_EQ(Run({"downparam0"}), 0);  // -1 would mean it waited for the other prefetch
  EXPECT_FALSE(fs::exists(root_ + "cache/frelvane/" + ListNameFromUrl(listUrl) + ".xml"));
}

// The hidden prefetch a check starts inherits the display: with a missing required framework it
// shows no installer dialog (which would keep it alive, holding the prefetch lock) and ends.
TEST_F(ProcessTest, PrefetchAsksNothingAboutAMissingFramework) {
  fs::create_directories(root_ + "frameworks");
  Ini("http://127.0.0.1:9/upd.xml", "DotNetRoot=" + root_ + "frameworks\nDotNetFx=4.0\n");
  CopyWindowLibrary();
  EXPECT_EQ(Run({"downparam0"}, true), 0);  // -1: still running after a minute (a window open)
}

TEST_F(ProcessTest, HostOnlyWhileTheTestHostListens) {
  Ini("http://127.0.0.1:9/upd.xml");
  const std::string runtime = root_ + "run/frelvane/";
  fs::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);
  EXPECT_EQ(Run({"silence", "4711"}), 0);  // nobody listens: no host, the road still runs

  const std::string out = root_ + "host.out";
  const pid_t host = fork();
  ASSERT_GE(host, 0);
  if (host == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 1);
    ::execl(FRELVANE_TESTHOST, FRELVANE_TESTHOST, runtime.c_str(), "4711", "--needmsg",
            "--accept-timeout=20", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The host program is awaited for as long as it waits for its peer itself.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Read(out).find("listening") == std::string::npos &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(Run({"4711", "-SILENCE"}), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(host, &status, 0), host);  // the channel closed when frelvane ended
  const std::string frames = Read(out);
  EXPECT_NE(frames.find("3 13 0 frelvane.exe\n"), std::string::npos) << frames;
  EXPECT_NE(frames.find("1974 13 0 \n"), std::string::npos) << frames;
  // The program's log lines reach the host (the failed list download, for one).
  EXPECT_NE(frames.find("\n1975 "), std::string::npos) << frames;
}

// With a display, a road that shows a box opens the window library beside the program: missing or
// damaged, the program says so on stderr and ends with an error instead of crashing.
TEST_F(ProcessTest, MissingOrBrokenWindowLibraryEndsWithAMessage) {
  Ini("http://127.0.0.1:9/list.xml");
  const std::string err = root_ + "stderr";
  for (const std::string library : {"", "not a shared library"}) {
    SCOPED_TRACE(library);
    if (!library.empty()) Write(app_ + "libfrelvane_ui.so", library);
    EXPECT_EQ(Run({"dotnet35"}, true, err), EXIT_FAILURE);
    const std::string message = Read(err);
    EXPECT_NE(message.find("cannot load the window library"), std::string::npos) << message;
    EXPECT_NE(message.find("libfrelvane_ui.so"), std::string::npos) << message;
  }
}

// The default road with a display walks the wizard: with Auto Next and Auto Finish it checks,
// downloads, checks the local files, copies and closes by itself.
TEST_F(ProcessTest, WizardUpdatesPageByPageByItself) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  const std::string list = Serve(nginx, "");
  OldInstallation();
  Ini(nginx.Url("/upd.xml"), "AutoNext=1\nAutoFinish=1\n");
  CopyWindowLibrary();
  EXPECT_EQ(Run({}, true), 4);  // the entries of the update, as on the silent road
  EXPECT_EQ(Read(app_ + "a.dll"), "new a");
  EXPECT_EQ(Read(app_ + "lib/b.so"), "new b");
  EXPECT_EQ(Read(app_ + "s.dat"), "new s");
  EXPECT_TRUE(fs::exists(app_ + "made-by-command"));
  EXPECT_EQ(Read(app_ + "frelvane.xml"), list);
}

// With Skin naming the shipped skin folder the default road runs the skinned window, which with
// Auto Next and Auto Finish updates and closes by itself; a skin that cannot be loaded is logged
// and the wizard does the same update.
TEST_F(ProcessTest, SkinnedWindowUpdatesByItselfAndABrokenSkinFallsBackToTheWizard) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  const fs::path programDir = fs::path(FRELVANE_PROGRAM).parent_path();
  fs::copy_file(programDir / "libfrelvane_ui.so", app_ + "libfrelvane_ui.so");
  fs::copy(programDir / "Harbour", app_ + "Harbour");
  fs::copy(programDir / "Harbour", app_ + "Broken");
  Write(app_ + "Broken/skin.ini", "[Frelvane]\nSkin2close=457,6,475,22\nSkin2button=386,300,454\n");
  for (const char* skin : {"Harbour", "Broken"}) {
    SCOPED_TRACE(skin);
    const std::string list = Serve(nginx, "");
    fs::remove(app_ + "upd.log");
    fs::remove(app_ + "lib/b.so");
    fs::remove(app_ + "s.dat");
    fs::remove(app_ + "sub.xml");
    OldInstallation();
    Ini(nginx.Url("/upd.xml"),
        std::string("AutoNext=1\nAutoFinish=1\nLog=upd.log\nSkin=") + skin + "\n");
    EXPECT_EQ(Run({}, true), 4);
    EXPECT_EQ(Read(app_ + "a.dll"), "new a");
    EXPECT_EQ(Read(app_ + "s.dat"), "new s");
    EXPECT_EQ(Read(app_ + "frelvane.xml"), list);
    const bool refused = Read(app_ + "upd.log").find("cannot be loaded") != std::string::npos;
    EXPECT_EQ(refused, std::string(skin) == "Broken");
  }
}

}  // namespace
}  // namespace frelvane
