// The diurnal correction dialog (dialog 103): shows the survey's size, lets the user choose the
// reference value (mean of the base readings, a typed value, or the model field of the WMM
// dialog) and corrects every survey line on OK, with a progress bar.
//
// GUI thread only. It works on the program's data model and WMM dialog (not owned; both must
// outlive it). A date without base data is reported in an error box and stops the pass;
// readings outside their day's base times are counted and reported in an information box.
#pragma once

#include <cstdint>
#include <functional>

#include "app/diurnal.hpp"
#include "app/ui/wmm.hpp"
#include "frame/ui/gwinterdlg.hpp"
#include "survey/trxdata.hpp"

namespace trx {

class T_CORRECTDDLG final : public GWINTERDLG {
public:
  std::int32_t total_points = 0;    // survey readings when the dialog opened
  std::int32_t progress_count = 0;  // readings counted by the last pass
  float reference = 0.0f;           // nT, read at OK
  // Called after every pass that ran, with its result and reference (the program brings the
  // working copy of the line on show in line with the model).
  std::function<void(const DiurnalResult&, float reference)> after_pass;

  T_CORRECTDDLG(T_TRXDATA& data, T_WMMDLG& wmm);
  // Shows the dialog until Cancel; OK runs a pass and leaves it open.
  void show();
  // One correction pass with the reference of the selected radio. False when a date without
  // base data stopped it, or when the model field was wanted and not given.
  bool correct_all_lines();
  // The reference radio `radio` was chosen; `act` opens what the radio needs (the WMM dialog,
  // the focus in the typed value).
  void choose_reference(int radio, bool act = true);

private:
  void init() override;
  bool handler(kit::Message message) override;

  T_TRXDATA& data_;
  T_WMMDLG& wmm_;
};

}  // namespace trx
