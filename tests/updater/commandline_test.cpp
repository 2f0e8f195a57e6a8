// The command line: mode words in any case and position (later words win), the ini mode, the
// host token, the elevated-restart marker, the .NET words.
#include "updater/core/commandline.hpp"

#include "updater/core/config.hpp"
#include "updater/core/privatefolders.hpp"

#include <gtest/gtest.h>

namespace frelvane {
namespace {

TEST(CommandLine, ModesHostsAndMarkers) {
  const auto hostIs4711 = [](uint64_t token) { return token == 4711; };
  struct Case {
    std::vector<std::string> args;
    std::string iniMode;
    std::string mode;
    std::optional<uint64_t> host;
    bool elevated;
    std::string dotNet;
  } cases[] = {
      {{"-SILENCE", "4711"}, "", "silence", 4711, false, ""},
      {{"4711", "/Silence"}, "", "silence", 4711, false, ""},
      {{"4712", "/Silence"}, "", "silence", std::nullopt, false, ""},  // nobody listens there
      {{"checkforupdates", "uninstall"}, "", "uninstall", std::nullopt, false, ""},
      {{"/checkforupdates,silence"}, "", "silence", std::nullopt, false, ""},
      {{}, "silence", "silence", std::nullopt, false, ""},
      {{"appenter"}, "silence", "appenter", std::nullopt, false, ""},
      // "showwhenhaveupdate" and "icon" are modes only on the command line.
      {{}, "showwhenhaveupdate", "showwhenhaveupdate", std::nullopt, false, ""},
      {{"showwhenhaveupdate"}, "", "showwhenupdate", std::nullopt, false, ""},
      {{"-icon"}, "", "tryicon", std::nullopt, false, ""},
      {{}, "Icon", "icon", std::nullopt, false, ""},
      {{"silence", kRunAsAdminArgument}, "", "silence", std::nullopt, true, ""},
      {{"dotnet35"}, "", "", std::nullopt, false, "3.5"},
      {{"silence", "\"DotNet40\""}, "", "silence", std::nullopt, false, "4.0"},
      {{"-x", "99999999999999999999999"}, "", "", std::nullopt, false, ""},
  };
  for (const auto& c : cases) {
    const CommandLine cl = ParseCommandLine(c.args, c.iniMode, "/opt/app/frelvane", hostIs4711);
    std::string where;
    for (const auto& a : c.args) where += a + " ";
    EXPECT_EQ(cl.mode, c.mode) << where;
    EXPECT_EQ(cl.host, c.host) << where;
    EXPECT_EQ(cl.elevatedRestart, c.elevated) << where;
    EXPECT_EQ(cl.dotNetVersion, c.dotNet) << where;
  }
}

TEST(CommandLine, StoredTextAndFolderOptions) {
  // The private-folder options are taken out before the text is lowered and split, so their
  // "-" and "/" stay intact.
  std::vector<std::string> args = {"/Silence",
                                   std::string(kTempBaseOption) + "/home/u/.cache/Fr-x/",
                                   std::string(kRuntimeOption) + "/run/user/1/fr-y/", "\"A B\""};
  PrivateFolders folders;
  TakePrivateFolderOptions(args, folders);
  EXPECT_EQ(folders.tempBase, "/home/u/.cache/Fr-x/");
  EXPECT_EQ(folders.runtime, "/run/user/1/fr-y/");
  const CommandLine cl = ParseCommandLine(args, "", "/opt/App/frelvane", nullptr);
  EXPECT_EQ(cl.commandText, "/silence a b");
  EXPECT_EQ(cl.mode, "silence");
  EXPECT_EQ(ParseCommandLine({"/opt/App/frelvane", "emptytemp"}, "", "/opt/App/frelvane", nullptr)
                .commandText,
            "emptytemp");
}

}  // namespace
}  // namespace frelvane
