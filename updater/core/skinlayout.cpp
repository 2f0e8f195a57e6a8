/*
 * Reads one skin's areas and key colour, derives the window's clickable region from the background
 * pixels, and holds the window's state rules as pure functions. ReadSkinValues starts from
 * Defaults. Each key's text then goes through GetSkinValue, SplitCommas and LeadingInt into
 * ParseAreaRect or ParseKeyColour. The window later asks Area and HitTestArea about the result.
 * MainButtonFor and MainButtonAction are read side by side: the first gives the label and whether
 * the button is enabled for a state, the second what a click then does. AutoStartApplies,
 * AutoFinishFor, StepTextKey and DescriptionRowApplies decide the rest of the window's behaviour
 * from the same state and entry count.
 */
#include "updater/core/skinlayout.hpp"

#include "updater/core/config.hpp"
#include "updater/core/ini.hpp"
#include "updater/core/language.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/state.hpp"
#include "updater/core/textutil.hpp"

#include <sys/stat.h>

namespace frelvane {
namespace {

// The value cut matches the main ini's 1000 characters. skin.ini is read up to 1 MiB. The check
// row falls back to 18 pixels high.
constexpr std::size_t kSkinValueChars = 1000;
constexpr std::size_t kSkinIniBytes = 1u << 20;
constexpr int kCheckRowFallbackHeight = 18;

// Always returns at least one part, as views into text: "1,2,,4" gives "1", "2", "", "4", and ""
// gives one empty part.
std::vector<std::string_view> SplitCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

// The leading decimal digits of a part (an optional sign, blanks before it): none gives 0.
int LeadingInt(std::string_view part) {
  // Trace: " -12px" skips the blank, takes the minus sign, reads 12 and stops at 'p', giving -12.
  // "abc" and "+" alone give 0.
  std::size_t i = 0;
  while (i < part.size() && (part[i] == ' ' || part[i] == '\t')) ++i;
  bool negative = false;
  if (i < part.size() && (part[i] == '-' || part[i] == '+')) negative = part[i++] == '-';
  int64_t value = 0;
  for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i) {
    value = value * 10 + (part[i] - '0');
    // The value is clamped each digit, so it stays below about ten million in int64_t before the
    // clamp and cannot overflow.
    if (value > 1000000) value = 1000000;  // far beyond any picture, and no overflow
  }
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

SkinLayout SkinLayout::Defaults() {
  SkinLayout layout;
  layout.areas = {
      {kAreaClose, {457, 6, 475, 22}},   {kAreaMinimise, {427, 6, 445, 22}},
      {kAreaMenu, {403, 6, 421, 22}},    {kAreaButton, {386, 300, 454, 324}},
      {kAreaCaption, {0, 0, 0, 0}},      {kAreaStep, {184, 32, 465, 52}},
      {kAreaStatus, {184, 50, 465, 76}}, {kAreaLog, {184, 80, 465, 275}},
  };
  return layout;
}

std::optional<SkinRect> SkinLayout::Area(int area) const {
  const auto it = areas.find(area);
  if (it == areas.end()) return std::nullopt;
  return it->second;
}

// Parts beyond the fourth are ignored: "10,20,30,40,50" sets {10,20,30,40}, while "10,20,30"
// returns false and keeps the old area. Inverted rectangles are stored as given; IsEmpty later
// makes the hit test skip them.
bool ParseAreaRect(SkinLayout& layout, int area, std::string_view text) {
  const auto parts = SplitCommas(text);
  if (parts.size() < 4) return false;
  layout.areas[area] = {LeadingInt(parts[0]), LeadingInt(parts[1]), LeadingInt(parts[2]),
                        LeadingInt(parts[3])};
  return true;
}

bool ParseKeyColour(SkinLayout& layout, std::string_view text) {
  const auto parts = SplitCommas(text);
  if (parts.size() < 3) return false;
  // Only the low byte counts: "300" gives 44, and "-1" cast to uint32_t gives 255.
  const auto low8 = [](std::string_view p) { return static_cast<uint32_t>(LeadingInt(p)) & 0xFF; };
  layout.keyColour = Rgb(low8(parts[0]), low8(parts[1]), low8(parts[2]));
  return true;
}

std::string SkinFolderPath(const std::string& appDir, const std::string& name) {
  // Names that could leave appDir, or that name appDir itself, give "".
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of("/\\") != std::string::npos) {
    return {};
  }
  std::string folder = appDir;
  // An empty appDir leaves the name alone, as a relative path.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + name;
}

bool IsSkinFolder(const std::string& folder) {
  struct stat st {};
  // Only a regular file counts, so a folder named skin.ini does not make a skin folder.
  return !folder.empty() && ::stat((folder + "/" + kSkinIniName).c_str(), &st) == 0 &&
         S_ISREG(st.st_mode);
}

std::string GetSkinValue(const std::string& folder, const std::string& key, Config* config) {
  const std::string ini = folder + "/" + kSkinIniName;
  struct stat st {};
  // The main ini is consulted only when skin.ini is absent. A skin.ini that exists but cannot be
  // read gives "" below, not the main ini's value.
  if (::stat(ini.c_str(), &st) != 0) {
    return config ? config->GetIniValue(kSkinSection, key) : std::string();
  }
  const auto bytes = ReadWholeFile(ini, kSkinIniBytes);
  if (!bytes) return {};
  const auto value = IniDocument::Parse(*bytes).Get(kSkinSection, key);
  // The value is cut to 1000 code points first and trimmed afterwards.
  return value ? Trim(CutToCodePoints(*value, kSkinValueChars)) : std::string();
}

// Each key call re-reads and re-parses skin.ini, so one call reads the file once per area key plus
// once for the colour.
SkinValues ReadSkinValues(const std::string& folder, Config* config) {
  SkinValues v;
  v.layout = SkinLayout::Defaults();
  const auto value = [&](const char* key) { return GetSkinValue(folder, key, config); };
  for (const auto& [key, area] : kSkinAreaKeys) {
    // These flags tell the window whether the skin itself (or the main ini) set the close and
    // button areas, rather than the defaults.
    const bool parsed = ParseAreaRect(v.layout, area, value(key));
    if (area == kAreaClose) v.closeParsed = parsed;
    if (area == kAreaButton) v.buttonParsed = parsed;
  }
  // A colour with fewer than three parts keeps kDefaultKeyColour.
  ParseKeyColour(v.layout, value("Skin2bkcolor"));
  return v;
}

std::vector<std::string> SkinImageCandidates(const std::string& folder, const std::string& base) {
  std::vector<std::string> out;
  for (const char* ext : {".bmp", ".jpg", ".gif", ".png"}) out.push_back(folder + "/" + base + ext);
  return out;
}

// Trace: a row K A A K (K is the key colour) gives the run (1,2) and the rectangle {1,y,2,1}. If
// the next row has the same run, that rectangle grows to height 2 instead of a new one being
// added.
std::vector<RegionRect> KeyColourRegion(const uint32_t* pixels, int width, int height,
                                        std::ptrdiff_t stridePixels, uint32_t keyColour) {
  std::vector<RegionRect> out;
  if (!pixels || width <= 0 || height <= 0) return out;
  std::vector<std::pair<int, int>> runs, previous;  // [x, x + width) of one scanline
  std::size_t bandStart = 0;  // first rectangle of the band the previous scanline belongs to
  const uint32_t key = keyColour & 0xFFFFFF;
  for (int y = 0; y < height; ++y) {
    // Rows are reached through the stride, not the width, so padded rows work. The product is
    // taken in ptrdiff_t.
    const uint32_t* row = pixels + y * stridePixels;
    runs.clear();
    for (int x = 0; x < width;) {
      while (x < width && (row[x] & 0xFFFFFF) == key) ++x;
      const int start = x;
      while (x < width && (row[x] & 0xFFFFFF) != key) ++x;
      if (x > start) runs.emplace_back(start, x - start);
    }
    // A row extends the previous band only when it has runs, they equal the previous row's runs,
    // and the band's rectangles end exactly at this row. An all-key row adds nothing and starts a
    // new empty band.
    if (!runs.empty() && y > 0 && runs == previous && out.size() > bandStart &&
        out[bandStart].y + out[bandStart].height == y) {
      for (std::size_t i = bandStart; i < out.size(); ++i) ++out[i].height;  // extend the band
    } else {
      bandStart = out.size();
      for (const auto& [x, w] : runs) out.push_back({x, y, w, 1});
    }
    // Swapping keeps this row's runs as previous. runs is cleared at the top of the next row.
    previous.swap(runs);
  }
  return out;
}

// adminNeeded overrides every state. Working states and unknown values fall to the default: the
// label is kept and the button is disabled.
MainButtonView MainButtonFor(int state, int entryCount, bool adminNeeded) {
  if (adminNeeded) return {LanguageKey("Next"), true};
  switch (state) {
    case UpdateNone:
      return {LanguageKey("Start"), true};
    case UpdateCheckRemoteError:
      return {LanguageKey("Finish"), true};
    case UpdateCheckRemoteOk:
      // A successful check with no entries has nothing to download, so the button finishes.
      return {entryCount > 0 ? LanguageKey("Next") : LanguageKey("Finish"), true};
    case UpdateDownloadError:
    case UpdateCheckLocal:
    case UpdateCheckLocalError:  // checking again is the way on after a failed local check
      return {LanguageKey("Next"), true};
    case UpdateCopyError:  // nothing was changed: the window can only close
    case UpdateCopyOk:
    case UpdateEnd:
      return {LanguageKey("Finish"), true};
    default:
      return {"", false};
  }
}

// This must agree with MainButtonFor. After a failed local check the label reads Next, but the
// action checks locally again. Only UpdateCopyOk runs the finish routine; UpdateCopyError and
// UpdateEnd only close.
MainButtonStep MainButtonAction(int state, int entryCount, bool adminNeeded) {
  if (adminNeeded) return MainButtonStep::RestartElevated;
  switch (state) {
    case UpdateNone:
      return MainButtonStep::StartCheck;
    case UpdateCheckRemoteError:
      return MainButtonStep::Close;
    case UpdateCheckRemoteOk:
      return entryCount > 0 ? MainButtonStep::StartWorker : MainButtonStep::Close;
    case UpdateDownloadError:
    case UpdateCheckLocal:
      return MainButtonStep::StartWorker;
    case UpdateCheckLocalError:
      return MainButtonStep::CheckLocalAgain;
    case UpdateCopyOk:
      return MainButtonStep::Finish;
    case UpdateCopyError:
    case UpdateEnd:
      return MainButtonStep::Close;
    default:
      return MainButtonStep::None;
  }
}

// All four conditions must hold: with a description, the user reads it and presses Next instead.
bool AutoStartApplies(int state, int entryCount, bool descriptionEmpty, bool autoNext) {
  return state == UpdateCheckRemoteOk && entryCount > 0 && descriptionEmpty && autoNext;
}

AutoFinishStep AutoFinishFor(int state, int entryCount, bool autoFinish) {
  if (!autoFinish) return AutoFinishStep::None;
  // UpdateCopyOk with zero entries is caught by the next test and only closes.
  if (state == UpdateCopyOk && entryCount > 0) return AutoFinishStep::CloseAndFinish;
  if (state == UpdateCopyOk || state == UpdateEnd) return AutoFinishStep::Close;
  if (state == UpdateCheckRemoteOk && entryCount == 0) return AutoFinishStep::Close;
  return AutoFinishStep::None;
}

// Relies on the states' numeric order. UpdateDownloadError, lying between UpdateDownload and
// UpdateCheckLocal, shows the Step2 text.
const char* StepTextKey(int state) {
  if (state >= UpdateEnd) return LanguageKey("update finished");
  if (state >= UpdateCopy) return LanguageKey("Step4:Copy files and finish");
  if (state >= UpdateCheckLocal) return LanguageKey("Step3:Check local files");
  if (state >= UpdateDownload) return LanguageKey("Step2:Download to temporary directory");
  return LanguageKey("Step1:Check update files");
}

// The range runs from UpdateCheckRemoteOk to UpdateCopyError, both included.
bool DescriptionRowApplies(bool descriptionEmpty, int state) {
  return !descriptionEmpty && state >= UpdateCheckRemoteOk && state <= UpdateCopyError;
}

// Areas are tried in a fixed order, so an earlier area wins where areas overlap. A disabled area
// that holds the point returns kNoArea at once instead of passing on to later areas.
int HitTestArea(const SkinLayout& layout, int x, int y, const HitTestFlags& flags) {
  for (const int area :
       {kAreaClose, kAreaMinimise, kAreaMenu, kAreaButton, kAreaCheckRow, kAreaDescriptionTab}) {
    std::optional<SkinRect> r = layout.Area(area);
    if (area == kAreaCheckRow && !r) {
      if (const auto log = layout.Area(kAreaLog)) {
        // Example: the default log area {184,80,465,275} gives the row {184,257,465,275}.
        r = SkinRect{log->left, log->bottom - kCheckRowFallbackHeight, log->right, log->bottom};
      }
    }
    if (!r || r->IsEmpty() || !r->Contains(x, y)) continue;
    if (area == kAreaCheckRow && !flags.descriptionRow && !flags.runRowShown) return kNoArea;
    if (area == kAreaButton && !flags.buttonEnabled) return kNoArea;
    if (area == kAreaDescriptionTab && flags.adminNeeded) return kNoArea;
    return area;
  }
  return kNoArea;
}

}  // namespace frelvane
