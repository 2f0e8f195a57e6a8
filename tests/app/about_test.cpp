// The About box: version label, link addresses, closing.
#include <QTimer>

#include <gtest/gtest.h>

#include "app/ui/aboutdlg.hpp"
#include "kit/dialog.hpp"
#include "kit/message.hpp"
#include "resources/main/dialogs/dialog100.hpp"
#include "resources/main/dialogs/dialog105.hpp"
#include "tests/app/mainwin_fixture.hpp"

namespace trx {
namespace {

// Records each address instead of opening it and reports success, so the test sees exactly which
// links were opened.
class RecordingOpener final : public UrlOpener {
public:
  std::vector<std::string> urls;
  bool open_url(const std::string& url, std::string*) override {
    urls.push_back(url);
    return true;
  }
};

TEST(AboutBox, VersionTextHasEveryComponentInFull) {
  struct Case {
    ProgramVersion v;
    const char* want;
  };
  // Each version is shown with all four components in full, a two-digit major too, followed by the
  // same fixed last part.
  const Case cases[] = {{{1, 0, 0, 0}, "1.0.0.0.1027"},
                        {{2, 1, 3, 0}, "2.1.3.0.1027"},
                        {{10, 0, 0, 0}, "10.0.0.0.1027"}};
  for (const Case& c : cases)
    EXPECT_EQ("TRX-Flux ver " + about_version_text(c.v), std::string("TRX-Flux ver ") + c.want);
}

// Gives the About box the main window's panes as its parent.
class AboutTest : public test::PanesTest {};

TEST_F(AboutTest, LinksOpenOnceEachAndButtonsClose) {
  RecordingOpener opener;
  T_ABOUTDLG about;
  about.version = {2, 1, 3, 0};
  about.build_year = 2025;
  about.build_month = 3;
  about.build_day = 7;
  about.home_base = "https://h.example/a/";
  about.support_base = "https://h.example/b/";
  about.opener = &opener;
  std::string label, build, title;
  // The timer fires once show() runs its modal loop; it reads the labels, then posts three clicks,
  // which the dialog handles in the order posted.
  QTimer::singleShot(0, [&] {
    label = kit::get_text(about_ids::version_label);
    build = kit::get_text(about_ids::build_label);
    kit::post_kit_message(kit::msg_push_button, about_ids::dialog, about_ids::home_link);
    kit::post_kit_message(kit::msg_push_button, about_ids::dialog, about_ids::support_link);
    kit::post_kit_message(kit::msg_push_button, about_ids::dialog, about_ids::ok);
  });
  // Blocks until the OK click closes the dialog.
  about.show(tree_ids::dialog);
  EXPECT_EQ(label, "TRX-Flux ver 2.1.3.0.1027");
  EXPECT_EQ(build, "Build : 2025,03,07");
  ASSERT_EQ(opener.urls.size(), 2U);
  // Each link adds the program name and the version to its own base, with different parameter
  // names.
  EXPECT_EQ(opener.urls[0], "https://h.example/a/?from=TRX-Flux&v=2.1.3.0.1027");
  EXPECT_EQ(opener.urls[1], "https://h.example/b/?f=TRX-Flux&v=2.1.3.0.1027");
  EXPECT_FALSE(kit::dialog_loaded(about_ids::dialog));

  // Button 1 closes too; an empty base hides its link and opens nothing.
  about.support_base.clear();
  // -1 makes the check fail if the timer never ran.
  int hidden = -1;
  QTimer::singleShot(0, [&] {
    hidden = kit::get_state(about_ids::support_link);
    kit::post_kit_message(kit::msg_push_button, about_ids::dialog, about_ids::support_link);
    kit::post_kit_message(kit::msg_push_button, about_ids::dialog, about_ids::ok_press);
  });
  about.show(tree_ids::dialog);
  EXPECT_EQ(hidden, kit::state_hidden);
  // Still two: clicking the hidden link opened nothing.
  EXPECT_EQ(opener.urls.size(), 2U);
  EXPECT_FALSE(kit::dialog_loaded(about_ids::dialog));
}

}  // namespace
}  // namespace trx
