// The site-location dialog (dialog 110): picks a named place from the "*.trxloc" files in the
// folder Location/ of the program folder (areas, their sections and places) and hands back its
// longitude, latitude and elevation.
//
// GUI thread only. The parsed area file is held in memory while the dialog is open; no file is
// left open. A site file that cannot be read is reported with its name and the lists stay
// empty; lines that are not places are skipped silently.
#pragma once

#include <string>
#include <vector>

#include "app/trxloc.hpp"
#include "frame/ui/gwinterdlg.hpp"

namespace trx {

class T_WMMLOCDLG final : public GWINTERDLG {
public:
  float site_longitude = 0.0f;  // degrees east, from the last OK
  float site_latitude = 0.0f;   // degrees north
  float site_elevation = 0.0f;  // metres
  bool site_chosen = false;     // the last showing ended with OK

  T_WMMLOCDLG();
  // Shows the dialog with its top-left corner at screen point (x, y) over dialog `parent`
  // (0: none); true when it was closed with OK.
  bool show(int parent, int x, int y);

private:
  void init() override;
  bool handler(kit::Message message) override;
  void open_area();
  void load_section();
  void show_place(int item);

  std::vector<std::string> areas_;
  LocationFile file_;
  const std::vector<LocationPlace>* places_ = nullptr;
};

}  // namespace trx
