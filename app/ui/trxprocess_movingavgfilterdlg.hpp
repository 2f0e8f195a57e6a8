// The moving-average tool (dialog 124): filters one channel over a range of the working copy
// with an odd window width, a number of passes and the boundary option, on a worker thread
// with a progress bar. "Cancel" during a run stops it and leaves the working copy as it was;
// a finished run closes the dialog with the changed flag set; a range shorter than the width
// leaves the dialog open without a message.
//
// GUI thread only. Works on the engine given to show (not owned). The width, passes and
// boundary option are kept in the object from run to run (for the program's run, not saved).
// A run that cannot start is shown in an error box.
#pragma once

#include "app/ui/filterrun.hpp"
#include "app/ui/trxgeneraloperdlg.hpp"

namespace trx {

class T_PROCESSMOVINGAVGFILTERDLG final : public T_GENERALOPERDLG {
public:
  std::int32_t width = 5;
  std::int32_t passes = 3;
  bool boundary = true;

  T_PROCESSMOVINGAVGFILTERDLG();
  // Runs the dialog on the working copy of `process`, preset with the plot's marked range.
  // True when a filter changed the working copy.
  bool show(std::int32_t marked_start, std::int32_t marked_end, ST_PROCESS& process,
            int parent_dialog = 0);

private:
  void init() override;
  bool handler(kit::Message message) override;
  void start_filter();

  ST_FILTERRUN run_;
};

}  // namespace trx
