// The range fill tool (dialog 126): refills the inner values of one channel between the two
// end values of a range of the working copy, linearly or along a half cosine. It opens only
// when the plot has a marked range with an inner point; otherwise an error box asks for one.
//
// GUI thread only. Works on the engine given to show (not owned). The fill mode is kept in the
// object from run to run (for the program's run, not saved). Nothing else fails.
#pragma once

#include "app/ui/trxgeneraloperdlg.hpp"

namespace trx {

class T_PROCESSRANGEFILLDLG final : public T_GENERALOPERDLG {
public:
  std::int32_t mode = 1;  // 1 linear, 2 cosine

  // Runs the dialog on the working copy of `process` with the plot's marked range; without
  // a marked range of at least three points shows message 9044 instead. True when it filled.
  bool show(std::int32_t marked_start, std::int32_t marked_end, ST_PROCESS& process,
            int parent_dialog = 0);

private:
  void init() override;
  bool handler(kit::Message message) override;
};

}  // namespace trx
