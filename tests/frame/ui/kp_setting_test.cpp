// The settings store over the per-user settings file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "frame/ui/kp_setting.hpp"
#include "kit/registry.hpp"
#include "tests/frame/ui/frame_ui_env.hpp"

namespace {

using trx::ST_KPSETTING;

// Each test gets a fresh ST_KPSETTING as a fixture member; ini() lets a test check the raw
// settings file next to what the store reports.
class KpSetting : public frame_test::FolderTest {
protected:
  // Reads the whole file at kit::registry_file_path() through rdbuf(). A file that cannot be
  // opened gives an empty string, so every find() on it fails.
  std::string ini() const {
    std::ifstream f(kit::registry_file_path());
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  ST_KPSETTING store;
};

// 0xFFFE9FFF is 0x16000 (90112) below 0xFFFFFFFF, which is -1 as a signed 32-bit value, so its
// signed reading is -1 - 90112 = -90113. The shipped default holds the same bits.
TEST_F(KpSetting, FieldToShowDefaultsAndReadsBackAsSigned32Bits) {
  EXPECT_EQ(store.get_int_value(ST_KPSETTING::field_to_show, ST_KPSETTING::field_to_show_default),
            -90113);
  // Without a default argument, a key the file lacks reads as 0.
  EXPECT_EQ(store.get_int_value(ST_KPSETTING::field_to_show), 0);  // missing, no default
  ASSERT_TRUE(
      store.put_int_value(ST_KPSETTING::field_to_show, static_cast<std::int32_t>(0xFFFE9FFFu)));
  EXPECT_EQ(store.get_int_value(ST_KPSETTING::field_to_show, 5), -90113);
  // The value goes under an [HKLM] section and is written in signed decimal.
  EXPECT_NE(ini().find("[HKLM]"), std::string::npos) << ini();
  EXPECT_NE(ini().find("FieldToShow=-90113"), std::string::npos) << ini();
  // The unsigned spelling of the same 32 bits, as a hand-edited file may hold it.
  ASSERT_TRUE(kit::registry_put_text("HKLM", "FieldToShow", "4294877183"));
  // 4294877183 is 2^32 - 90113, so the unsigned text wraps to the same 32 bits and reads back as
  // -90113.
  EXPECT_EQ(store.get_int_value(ST_KPSETTING::field_to_show, 5), -90113);
  ASSERT_TRUE(kit::registry_put_text("HKLM", "FieldToShow", "many"));
  // Text that is not a number gives the caller's default, 5.
  EXPECT_EQ(store.get_int_value(ST_KPSETTING::field_to_show, 5), 5);
}

TEST_F(KpSetting, TextsAndFolders) {
  std::string out = "old";
  EXPECT_EQ(store.get_string_value(ST_KPSETTING::last_path, out), 0);
  EXPECT_EQ(out, "");
  // Before any folder has been stored, last_folder() is the program folder.
  EXPECT_EQ(trx::last_folder(), program());  // what the file dialogs start in meanwhile

  struct Case {
    int index;
    const char* path;
    std::string name;
    std::string stored;
  };
  // A path keeps only its folder part with the trailing slash; a blank or empty path stores the
  // program folder instead.
  const Case cases[] = {
      {ST_KPSETTING::last_path, "/data/line1.trx", "LastPath", "/data/"},
      {ST_KPSETTING::last_path, "/data/", "LastPath", "/data/"},
      {ST_KPSETTING::last_path, "   ", "LastPath", program()},
      {ST_KPSETTING::last_path, "", "LastPath", program()},
      {ST_KPSETTING::default_value, "/x/y.trx", "Default", "/x/"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(store.put_folder_value(c.index, c.path)) << c.path;
    std::string value;
    ASSERT_TRUE(kit::registry_get_text("HKLM", c.name, value)) << c.path;
    EXPECT_EQ(value, c.stored) << c.path;
  }
  EXPECT_EQ(store.get_string_value(ST_KPSETTING::last_path, out),
            static_cast<int>(program().size()));
  EXPECT_EQ(out, program());
  ASSERT_TRUE(store.put_folder_value(ST_KPSETTING::last_path, "/data/line1.trx"));
  EXPECT_EQ(trx::last_folder(), "/data/");

  ASSERT_TRUE(store.put_string_value(ST_KPSETTING::ext_par, "1,\"WGS-84\",6,117,0,110,30   "));
  // Trailing blanks are dropped before storing, so the stored text is 25 characters long.
  EXPECT_EQ(store.get_string_value(ST_KPSETTING::ext_par, out), 25);
  EXPECT_EQ(out, "1,\"WGS-84\",6,117,0,110,30");
  ASSERT_TRUE(store.put_string_value(ST_KPSETTING::default_value, "key default"));
  std::string value;
  ASSERT_TRUE(kit::registry_get_text("HKLM", "Default", value));
  EXPECT_EQ(value, "key default");
}

TEST_F(KpSetting, UnwritableFolderReportsFailure) {
  ::setenv("TRXFLUX_CONFIG_DIR", "/proc/no/such/folder", 1);
  // Pointing the settings folder at a place that cannot be created makes writing fail, and reading
  // falls back to the default.
  EXPECT_FALSE(store.put_int_value(ST_KPSETTING::field_to_show, 1));
  EXPECT_EQ(store.get_int_value(ST_KPSETTING::field_to_show, 7), 7);
}

}  // namespace
