// The statistics tool (dialog 122): minimum, maximum, sum, mean, median, peak-peak and the
// standard error of the mean of one channel over a range of the working copy, shown in a grid;
// it stays open for further runs and never changes the working copy.
//
// GUI thread only. Works on the engine given to show (not owned). Nothing is reported: a run
// that cannot be computed (no memory for the median's copy) leaves the grid empty.
#pragma once

#include "app/ui/trxgeneraloperdlg.hpp"

namespace trx {

class T_PROCESSSTATISTICDLG final : public T_GENERALOPERDLG {
public:
  // Runs the dialog on the working copy of `process`, preset with the plot's marked range.
  // Returns false (the working copy never changes).
  bool show(std::int32_t marked_start, std::int32_t marked_end, ST_PROCESS& process,
            int parent_dialog = 0);

private:
  void init() override;
  bool handler(kit::Message message) override;
  void put_statistics();
};

}  // namespace trx
