#pragma once
// The skinned single window without any widget: the areas of a skin and their defaults, skin.ini
// values (section "Frelvane", values cut at 1000 characters as the main ini's are), the window
// region cut out of the background by the key colour, and the rules of the main button, the
// automatic start and finish, the step text and the hit test.
// Thread rule: pure functions and plain values, any thread; ReadSkinValues reads files.
// Ownership: plain values; Config is borrowed for the call.
// Failure: values that do not parse leave the default (ParseAreaRect reports false); a missing
// skin.ini reads the main ini, as the window always did.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frelvane {

class Config;

// Area numbers of the skinned window (client coordinates of the background image).
enum SkinArea : int {
  kAreaClose = 1,
  kAreaMinimise = 2,
  kAreaMenu = 3,
  kAreaButton = 4,
  kAreaCaption = 5,
  kAreaStep = 6,
  kAreaStatus = 7,
  kAreaCheckRow = 8,  // placed by painting; absent: the bottom 18 pixels of area 9
  kAreaLog = 9,
  kAreaDescriptionTab = 15,  // placed by painting
};
inline constexpr int kNoArea = -1;

// A rectangle in pixels, right and bottom exclusive.
struct SkinRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const SkinRect&) const = default;
};

// A colour as 0xRRGGBB.
inline constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
  return ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}
inline constexpr uint32_t kDefaultKeyColour = Rgb(255, 255, 0);

// The skin.ini keys of the areas in the order they are read (both Skin2checkbox and Skin2info set
// area 9; Skin2info, read last, wins).
struct SkinAreaKey {
  const char* key;
  int area;
};
inline constexpr SkinAreaKey kSkinAreaKeys[] = {
    {"Skin2close", kAreaClose}, {"Skin2button", kAreaButton},   {"Skin2min", kAreaMinimise},
    {"Skin2menu", kAreaMenu},   {"Skin2caption", kAreaCaption}, {"Skin2step", kAreaStep},
    {"Skin2log", kAreaStatus},  {"Skin2checkbox", kAreaLog},    {"Skin2info", kAreaLog},
};
// The skin images, tried as .bmp, .jpg, .gif and .png in this order.
inline constexpr const char* kSkinBackground = "skin2back";
inline constexpr const char* kSkinCloseImage = "skin2close";
inline constexpr const char* kSkinMinimiseImage = "skin2min";
inline constexpr const char* kSkinMenuImage = "skin2menu";
inline constexpr const char* kSkinButtonImage = "skin2button";
inline constexpr char kSkinIniName[] = "skin.ini";
inline constexpr char kSkinSection[] = "Frelvane";

// The areas and key colour of one skin.
struct SkinLayout {
  std::map<int, SkinRect> areas;  // an area may be absent
  uint32_t keyColour = kDefaultKeyColour;

  // The table's defaults: areas 1, 2, 3, 4, 6, 7, 9 and an empty area 5; 8 and 15 absent.
  static SkinLayout Defaults();
  std::optional<SkinRect> Area(int area) const;
};

// Four comma-separated integers left, top, right, bottom (leading digits of each part; none: 0).
// Fewer than four parts: false and the area unchanged.
bool ParseAreaRect(SkinLayout& layout, int area, std::string_view text);
// Three comma-separated integers red, green, blue, each cut to its low 8 bits; fewer: unchanged.
bool ParseKeyColour(SkinLayout& layout, std::string_view text);

// The skin folder <appDir>/<name>, or "" when name is not one plain folder name (empty, ".", "..",
// or holding a slash or backslash): a skin never reaches outside the program folder.
std::string SkinFolderPath(const std::string& appDir, const std::string& name);

// Whether folder holds a skin.ini (a skin folder, as the settings menu lists them).
bool IsSkinFolder(const std::string& folder);

// The value of key in section "Frelvane" of <folder>/skin.ini (trimmed, cut at 1000 characters),
// "" when missing; without a skin.ini the main ini's value (config may be null: "").
std::string GetSkinValue(const std::string& folder, const std::string& key, Config* config);

struct SkinValues {
  SkinLayout layout;  // started from the defaults, never from another skin
  bool closeParsed = false;
  bool buttonParsed = false;
};
// Every area key and Skin2bkcolor of the folder, read into the defaults.
SkinValues ReadSkinValues(const std::string& folder, Config* config);

// <folder>/<base>.bmp, .jpg, .gif, .png in this order.
std::vector<std::string> SkinImageCandidates(const std::string& folder, const std::string& base);

// ---- the window region ----

// One rectangle of the region, in pixels.
struct RegionRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const RegionRect&) const = default;
};
// The pixels of a 32-bit image (0xAARRGGBB per pixel, rows stridePixels apart) that are not the key
// colour (alpha ignored), as runs per scanline; consecutive scanlines with the same runs share one
// band of taller rectangles. Sorted by y, then x, bands not overlapping (QRegion's banded form).
// Linear in the number of pixels.
std::vector<RegionRect> KeyColourRegion(const uint32_t* pixels, int width, int height,
                                        std::ptrdiff_t stridePixels, uint32_t keyColour);

// ---- window rules ----

// The main button for a state: the label's language key ("" keeps the current label) and whether
// it is enabled. adminNeeded: targets wait for the elevated copy.
struct MainButtonView {
  std::string labelKey;
  bool enabled = false;
};
MainButtonView MainButtonFor(int state, int entryCount, bool adminNeeded);

// What the main button does in a state.
enum class MainButtonStep {
  RestartElevated,  // save the list and start the elevated copy, close
  StartCheck,       // state 0: the check thread
  Close,            // nothing (more) to do; 11: a failed upgrade changed nothing
  StartWorker,      // 3, 5, 7: the single worker
  CheckLocalAgain,  // 8: state 6, then the single worker
  Finish,           // 12: close, then the finish routine
  None,
};
MainButtonStep MainButtonAction(int state, int entryCount, bool adminNeeded);

// Command 4379: the worker starts by itself after a check that found entries without description.
bool AutoStartApplies(int state, int entryCount, bool descriptionEmpty, bool autoNext);

// Command 4324 (with Auto Finish on): the window closes after a check that found nothing or once
// the update ended; the finish routine runs only after a successful upgrade (state 12).
enum class AutoFinishStep { None, Close, CloseAndFinish };
AutoFinishStep AutoFinishFor(int state, int entryCount, bool autoFinish);

// The language key of the step text of a state.
const char* StepTextKey(int state);

// The description row applies: a description exists and the update is between check and copy.
bool DescriptionRowApplies(bool descriptionEmpty, int state);

// What the hit test needs besides the areas.
struct HitTestFlags {
  bool descriptionRow = false;  // the description row applies
  bool runRowShown = false;     // the run row is shown (ticked or not)
  bool buttonEnabled = false;
  bool adminNeeded = false;
};
// The first clickable area (1, 2, 3, 4, 8, 15) holding the point; kNoArea when none. Absent and
// empty areas are skipped; area 8 falls back to the bottom 18 pixels of area 9.
int HitTestArea(const SkinLayout& layout, int x, int y, const HitTestFlags& flags);

}  // namespace frelvane
