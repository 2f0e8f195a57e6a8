// The skinned window's rules without widgets: skin.ini values, the region cut by the key colour,
// the main button, the automatic start and finish, the hit test.
#include "updater/core/skinlayout.hpp"

#include "apply_fixture.hpp"
#include "updater/core/state.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace frelvane::test {
namespace {

TEST(SkinLayout, ParseAreaRect) {
  SkinLayout layout = SkinLayout::Defaults();
  EXPECT_TRUE(ParseAreaRect(layout, kAreaClose, "457,6,475,22"));
  EXPECT_EQ(layout.Area(kAreaClose), (SkinRect{457, 6, 475, 22}));
  // Three numbers: refused, the area keeps its value.
  EXPECT_FALSE(ParseAreaRect(layout, kAreaButton, "386,300,454"));
  // These four numbers are the default button area, left unchanged by the refused value.
  EXPECT_EQ(layout.Area(kAreaButton), (SkinRect{386, 300, 454, 324}));
  EXPECT_FALSE(ParseAreaRect(layout, kAreaMenu, ""));
  // Parts without digits read as 0; leading digits are taken; a fifth part is ignored.
  EXPECT_TRUE(ParseAreaRect(layout, kAreaStep, "a,b,c,d"));
  EXPECT_EQ(layout.Area(kAreaStep), (SkinRect{0, 0, 0, 0}));
  EXPECT_TRUE(ParseAreaRect(layout, kAreaStatus, " 10px,20,30x,40,99"));
  EXPECT_EQ(layout.Area(kAreaStatus), (SkinRect{10, 20, 30, 40}));

  EXPECT_TRUE(ParseKeyColour(layout, "300,0,0"));
  // Each component keeps only its low 8 bits: 300 becomes 300 - 256 = 44.
  EXPECT_EQ(layout.keyColour, Rgb(44, 0, 0));
  EXPECT_FALSE(ParseKeyColour(layout, "1,2"));
  EXPECT_EQ(layout.keyColour, Rgb(44, 0, 0));
}

TEST(SkinLayout, SkinFolderStaysAPlainFolderOfTheProgram) {
  EXPECT_EQ(SkinFolderPath("/app/", "Blue"), "/app/Blue");
  EXPECT_EQ(SkinFolderPath("/app", "Blue"), "/app/Blue");
  // Names that are empty, a dot, a double dot, contain either separator or are absolute all give
  // an empty path, so a skin can only be a direct subfolder of the program.
  for (const char* bad : {"", ".", "..", "../etc", "a/b", "a\\b", "/abs"}) {
    EXPECT_EQ(SkinFolderPath("/app/", bad), "") << bad;
  }
}

class SkinValuesTest : public ApplyFixture {
protected:
  // Writes skin.ini into app_/Skin1 and returns that folder without a trailing slash.
  std::string SkinIni(const std::string& body) {
    const std::string folder = app_ + "Skin1";
    std::filesystem::create_directories(folder);
    Write(folder + "/skin.ini", body);
    return folder;
  }
};

TEST_F(SkinValuesTest, ReadsAreasAndColourFromTheDefaults) {
  // The section and key are written in lower case here, yet the close area is still read, so
  // lookups ignore case; the Skin2min value is 1200 characters long.
  const std::string folder = SkinIni(
      "[frelvane]\nskin2close=1,2,3,4\nSkin2button=386,300,454\nSkin2checkbox=1,1,90,90\n"
      "Skin2info=10,10,200,200\nSkin2bkcolor=300,0,0\nSkin2min=" +
      std::string(1200, '7') + "\n");
  const SkinValues v = ReadSkinValues(folder, nullptr);
  EXPECT_TRUE(v.closeParsed);
  EXPECT_FALSE(v.buttonParsed);  // three numbers: the skin is refused
  EXPECT_EQ(v.layout.Area(kAreaClose), (SkinRect{1, 2, 3, 4}));
  // The Skin2info value ends up in the log area.
  EXPECT_EQ(v.layout.Area(kAreaLog), (SkinRect{10, 10, 200, 200}));  // Skin2info wins
  EXPECT_EQ(v.layout.keyColour, Rgb(44, 0, 0));
  // Values read back are cut to 1000 characters.
  EXPECT_EQ(GetSkinValue(folder, "Skin2min", nullptr).size(), 1000u);
  // The checkbox key does not create the check-row area.
  EXPECT_FALSE(v.layout.Area(kAreaCheckRow));
}

TEST_F(SkinValuesTest, MissingKeysKeepTheDefaultsNotAnotherSkinsValues) {
  const std::string folder = SkinIni("[Frelvane]\nSkin2close=1,2,3,4\nSkin2button=5,6,7,8\n");
  const SkinValues v = ReadSkinValues(folder, nullptr);
  EXPECT_TRUE(v.closeParsed && v.buttonParsed);
  // Keys the skin leaves out keep the built-in defaults, such as this minimise area.
  EXPECT_EQ(v.layout.Area(kAreaMinimise), (SkinRect{427, 6, 445, 22}));
  EXPECT_EQ(v.layout.keyColour, kDefaultKeyColour);
}

TEST_F(SkinValuesTest, WithoutSkinIniTheMainIniIsRead) {
  Write(app_ + "upd.ini", "[Frelvane]\nSkin2close=9,9,19,19\n");
  MakeConfig();
  std::filesystem::create_directories(app_ + "Bare");
  // The Bare folder has no skin.ini, so its values come from upd.ini through the config object.
  const SkinValues v = ReadSkinValues(app_ + "Bare", config_.get());
  EXPECT_TRUE(v.closeParsed);
  EXPECT_EQ(v.layout.Area(kAreaClose), (SkinRect{9, 9, 19, 19}));
  EXPECT_FALSE(v.buttonParsed);
}

// ---- region ----

struct Image {
  // Pixels are 32-bit ARGB values stored row by row, so the stride equals the width.
  int width, height;
  std::vector<uint32_t> pixels;
  Image(int w, int h, uint32_t fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  void Fill(int x0, int y0, int w, int h, uint32_t argb) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) pixels[size_t(y) * width + x] = argb;
  }
};

// Rectangles are half-open: x runs from r.x up to r.x + width, not including the end.
bool InRegion(const std::vector<RegionRect>& rects, int x, int y) {
  for (const auto& r : rects) {
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return true;
  }
  return false;
}

TEST(SkinRegion, MagentaCornersAreCutOut) {
  Image image(480, 340, 0xFF336699);
  const uint32_t magenta = 0xFFFF00FF;
  for (const auto& [x, y] : {std::pair{0, 0}, {470, 0}, {0, 330}, {470, 330}}) {
    image.Fill(x, y, 10, 10, magenta);
  }
  // The stride argument equals the width, 480.
  const auto rects = KeyColourRegion(image.pixels.data(), 480, 340, 480, Rgb(255, 0, 255));
  for (const auto& [x, y] : {std::pair{0, 0}, {479, 0}, {0, 339}, {479, 339}, {5, 5}}) {
    EXPECT_FALSE(InRegion(rects, x, y)) << x << "," << y;
  }
  for (const auto& [x, y] : {std::pair{240, 170}, {10, 0}, {0, 10}, {469, 339}}) {
    EXPECT_TRUE(InRegion(rects, x, y)) << x << "," << y;
  }
  int64_t area = 0;
  for (const auto& r : rects) area += int64_t{r.width} * r.height;
  // 480 * 340 = 163200 pixels, less four 10x10 corners, leaves 162800 in the region.
  EXPECT_EQ(area, 480 * 340 - 4 * 100);
  // Identical scanlines share a band: top corners, middle, bottom corners; not 340 rectangles.
  EXPECT_EQ(rects,
            (std::vector<RegionRect>{{10, 0, 460, 10}, {0, 10, 480, 320}, {10, 330, 460, 10}}));
}

// Every pixel is in the region exactly when it is not the key colour (alpha ignored), and the
// rectangles come sorted in bands that never overlap.
TEST(SkinRegion, RegionMatchesThePixelsOfANoisyImage) {
  // A fixed seed keeps the noise, and any failure, the same on every run.
  std::mt19937 random(7);
  Image image(61, 47, 0);
  for (auto& p : image.pixels) {
    // Half the pixels carry the key colour, with alpha 0 or 0xFF; the rest are opaque random
    // colours, which may also hit the key by chance.
    const int pick = random() % 4;
    p = pick == 0 ? 0x00FFFF00 : pick == 1 ? 0xFFFFFF00 : 0xFF000000 | (random() & 0xFFFFFF);
  }
  // A run of identical rows, to exercise the bands.
  for (int y = 20; y < 30; ++y) {
    // Rows 20-29 become copies of row 20, so they should merge into one band.
    std::copy_n(&image.pixels[20 * 61], 61, &image.pixels[size_t(y) * 61]);
  }
  const auto rects = KeyColourRegion(image.pixels.data(), 61, 47, 61, kDefaultKeyColour);
  for (int y = 0; y < 47; ++y) {
    for (int x = 0; x < 61; ++x) {
      // Alpha is masked off before the comparison, so both key variants count as cut out.
      const bool key = (image.pixels[size_t(y) * 61 + x] & 0xFFFFFF) == kDefaultKeyColour;
      ASSERT_EQ(InRegion(rects, x, y), !key) << x << "," << y;
    }
  }
  for (size_t i = 1; i < rects.size(); ++i) {
    const auto& a = rects[i - 1];
    const auto& b = rects[i];
    // Rectangles in the same band share a height and leave a gap between them; a new band starts
    // at or below the bottom of the one before.
    if (a.y == b.y) {
      EXPECT_EQ(a.height, b.height);
      EXPECT_LT(a.x + a.width, b.x);  // runs are separated by a key pixel
    } else {
      EXPECT_GE(b.y, a.y + a.height);
    }
  }
}

TEST(SkinRegion, EmptyAndAllKeyImagesGiveNoRectangles) {
  Image image(4, 3, 0xFFFFFF00);
  // An image made only of the key colour, a null pixel buffer and a zero width all give no
  // rectangles.
  EXPECT_TRUE(KeyColourRegion(image.pixels.data(), 4, 3, 4, kDefaultKeyColour).empty());
  EXPECT_TRUE(KeyColourRegion(nullptr, 4, 3, 4, kDefaultKeyColour).empty());
  EXPECT_TRUE(KeyColourRegion(image.pixels.data(), 0, 3, 4, kDefaultKeyColour).empty());
}

// ---- window rules ----

TEST(SkinRules, MainButtonForEveryState) {
  // label for (empty list, filled list); "" keeps the label and disables the button.
  const struct {
    int state;
    const char* empty;
    const char* filled;
  } rows[] = {
      {0, "Start", "Start"},
      {1, "", ""},
      {2, "Finish", "Finish"},
      {3, "Finish", "Next"},
      {4, "", ""},
      {5, "Next", "Next"},
      {6, "", ""},
      {7, "Next", "Next"},
      {8, "Next", "Next"},
      {9, "", ""},
      {10, "", ""},
      {11, "Finish", "Finish"},  // a failed upgrade: no grey Next, only the way out
      {12, "Finish", "Finish"},
      {13, "Finish", "Finish"},
  };
  for (const auto& r : rows) {
    for (const int entries : {0, 3}) {
      SCOPED_TRACE("state " + std::to_string(r.state) + " entries " + std::to_string(entries));
      // The false and true arguments are the admin flag; with it set, every state and both entry
      // counts show an enabled Next.
      const MainButtonView v = MainButtonFor(r.state, entries, false);
      const std::string want = entries ? r.filled : r.empty;
      EXPECT_EQ(v.labelKey, want);
      EXPECT_EQ(v.enabled, !want.empty());
      const MainButtonView admin = MainButtonFor(r.state, entries, true);
      EXPECT_EQ(admin.labelKey, "Next");
      EXPECT_TRUE(admin.enabled);
    }
  }
}

TEST(SkinRules, MainButtonAction) {
  using S = MainButtonStep;
  // State 3 closes when the list is empty but starts the worker when it has entries; state 8
  // checks local files again, and state 12 finishes.
  EXPECT_EQ(MainButtonAction(0, 0, false), S::StartCheck);
  EXPECT_EQ(MainButtonAction(2, 0, false), S::Close);
  EXPECT_EQ(MainButtonAction(3, 0, false), S::Close);
  EXPECT_EQ(MainButtonAction(3, 2, false), S::StartWorker);
  EXPECT_EQ(MainButtonAction(5, 2, false), S::StartWorker);
  EXPECT_EQ(MainButtonAction(7, 2, false), S::StartWorker);
  EXPECT_EQ(MainButtonAction(8, 2, false), S::CheckLocalAgain);
  EXPECT_EQ(MainButtonAction(11, 2, false), S::Close);
  EXPECT_EQ(MainButtonAction(12, 2, false), S::Finish);
  EXPECT_EQ(MainButtonAction(13, 2, false), S::Close);
  EXPECT_EQ(MainButtonAction(6, 2, true), S::RestartElevated);
}

TEST(SkinRules, AutomaticStartAndFinish) {
  // Auto start needs state 3, entries, and both flags true; state 5 does not start it.
  EXPECT_TRUE(AutoStartApplies(3, 2, true, true));
  EXPECT_FALSE(AutoStartApplies(3, 2, false, true));  // a description waits for the user
  EXPECT_FALSE(AutoStartApplies(3, 0, true, true));
  EXPECT_FALSE(AutoStartApplies(3, 2, true, false));
  EXPECT_FALSE(AutoStartApplies(5, 2, true, true));

  using F = AutoFinishStep;
  // State 12 closes and finishes only while the flag is set; an empty list at state 3 just closes.
  EXPECT_EQ(AutoFinishFor(12, 2, true), F::CloseAndFinish);
  EXPECT_EQ(AutoFinishFor(12, 2, false), F::None);
  EXPECT_EQ(AutoFinishFor(11, 2, true), F::None);  // a failed upgrade neither closes nor runs
  EXPECT_EQ(AutoFinishFor(13, 2, true), F::Close);
  EXPECT_EQ(AutoFinishFor(3, 0, true), F::Close);
  EXPECT_EQ(AutoFinishFor(3, 2, true), F::None);
}

TEST(SkinRules, StepTexts) {
  // The text key follows the state: 0 and 3 give step 1, 4 gives step 2, 9 gives step 3, 12 gives
  // step 4, and 13 gives the finished text.
  EXPECT_STREQ(StepTextKey(0), "Step1:Check update files");
  EXPECT_STREQ(StepTextKey(3), "Step1:Check update files");
  EXPECT_STREQ(StepTextKey(4), "Step2:Download to temporary directory");
  EXPECT_STREQ(StepTextKey(9), "Step3:Check local files");
  EXPECT_STREQ(StepTextKey(12), "Step4:Copy files and finish");
  EXPECT_STREQ(StepTextKey(13), "update finished");
}

TEST(SkinRules, HitTest) {
  SkinLayout layout = SkinLayout::Defaults();
  HitTestFlags flags;
  flags.buttonEnabled = true;
  // The point 460,10 lies inside the default close area {457,6,475,22}.
  EXPECT_EQ(HitTestArea(layout, 460, 10, flags), kAreaClose);
  EXPECT_EQ(HitTestArea(layout, 430, 10, flags), kAreaMinimise);
  EXPECT_EQ(HitTestArea(layout, 410, 10, flags), kAreaMenu);
  EXPECT_EQ(HitTestArea(layout, 400, 310, flags), kAreaButton);
  // A point in no area returns kNoArea, which drags the window.
  EXPECT_EQ(HitTestArea(layout, 5, 5, flags), kNoArea);  // drags the window
  flags.buttonEnabled = false;
  // A disabled button is not hit even inside its area.
  EXPECT_EQ(HitTestArea(layout, 400, 310, flags), kNoArea);
  // Area 8 falls back to the bottom 18 pixels of area 9, only while a row is shown there.
  EXPECT_EQ(HitTestArea(layout, 200, 270, flags), kNoArea);
  flags.runRowShown = true;
  EXPECT_EQ(HitTestArea(layout, 200, 270, flags), kAreaCheckRow);
  EXPECT_EQ(HitTestArea(layout, 200, 250, flags), kNoArea);
  layout.areas[kAreaDescriptionTab] = {470, 100, 475, 160};
  EXPECT_EQ(HitTestArea(layout, 472, 120, flags), kAreaDescriptionTab);
  // Needing admin hides the description tab from the hit test.
  flags.adminNeeded = true;
  EXPECT_EQ(HitTestArea(layout, 472, 120, flags), kNoArea);
  // Removing an area from the layout removes its hit as well.
  layout.areas.erase(kAreaClose);
  EXPECT_EQ(HitTestArea(layout, 460, 10, flags), kNoArea);
}

}  // namespace
}  // namespace frelvane::test
