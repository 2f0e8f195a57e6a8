// The geomagnetic model dialog (dialog 109, "WMM Calc"): a site (longitude, latitude,
// elevation), a date and the coefficient file (chosen by date or from the list) give the
// total field, inclination and declination of the model; OK hands them to the caller.
//
// GUI thread only. The dialog owns the program's model and the site dialog; one instance
// serves every caller, and the results of the last OK stay for the caller to read. Failures to
// read a coefficient file are shown with the file's name and leave the results as they were.
#pragma once

#include <optional>
#include <vector>

#include "app/coflist.hpp"
#include "app/ui/wmmloc.hpp"
#include "app/wmmmodel.hpp"
#include "frame/ui/gwinterdlg.hpp"
#include "survey/typedef.hpp"

namespace trx {

// What show hands back: the total field of the last OK (unchanged by Cancel) and whether this
// showing ended with OK.
struct WmmShowResult final {
  float total_field = 0.0f;  // nT
  bool ok = false;
};

class T_WMMDLG final : public GWINTERDLG {
public:
  DatePicker date_picker;           // the picker placed over the "DATEANDTIME" label
  float wmm_total_field = 0.0f;     // nT, from the last OK
  float wmm_inclination = 0.0f;     // degrees
  float wmm_declination = 0.0f;     // degrees
  std::vector<CofEntry> cof_files;  // the program folder's coefficient files, newest first
  int cof_choice = 0;               // 0 by date, i the i-th file of the list
  float loaded_epoch = 0.0f;        // epoch of the file read last
  WmmModel model;
  T_WMMLOCDLG site_dialog;

  T_WMMDLG();
  // Shows the dialog over dialog `parent` (0: none), with the picker set to `date` when given
  // (today otherwise).
  WmmShowResult show(std::optional<ST_TIME> date = std::nullopt, int parent = 0);
  // Reads the coefficient file for the date (or the chosen list item) into the model. When no
  // file was released before the date the oldest is used and an information box says so.
  // False (with an error box naming the file) when nothing could be read.
  bool load_cof(int year, int month, int day);

private:
  void init() override;
  bool handler(kit::Message message) override;
  void calculate();
  void edit_angle(int field, int button);
  void load_site(int button);

  std::optional<ST_TIME> date_;
  bool ok_pressed_ = false;
};

}  // namespace trx
