// The spike removal tool (dialog 125): replaces each value of one channel over a range of the
// working copy that stands out from the mean of its window by more than a threshold, on a
// worker thread with a progress bar. A run that replaced values reports their number and
// closes the dialog with the changed flag set; one that replaced nothing leaves it open
// without a message; "Cancel" during a run stops it and leaves the working copy as it was.
//
// GUI thread only. Works on the engine given to show (not owned). The width and threshold are
// kept in the object from run to run (for the program's run, not saved). A run that cannot
// start is shown in an error box.
#pragma once

#include "app/ui/filterrun.hpp"
#include "app/ui/trxgeneraloperdlg.hpp"

namespace trx {

class T_PROCESSREMOVESPIKEDLG final : public T_GENERALOPERDLG {
public:
  std::int32_t width = 15;
  double threshold = 8.0;     // in the channel's unit (nT, or metres for GPS Z)
  std::int32_t replaced = 0;  // values replaced by the last finished run

  T_PROCESSREMOVESPIKEDLG();
  // Runs the dialog on the working copy of `process`, preset with the plot's marked range.
  // True when a run replaced values.
  bool show(std::int32_t marked_start, std::int32_t marked_end, ST_PROCESS& process,
            int parent_dialog = 0);

private:
  void init() override;
  bool handler(kit::Message message) override;
  void start_removal();
  bool removal_ended(const FilterOutcome& out);
  void show_unit() const;

  ST_FILTERRUN run_;
};

}  // namespace trx
