// The conversion to single data dialog (dialog 119): numbers the records of the base-station
// line on show as the stations of a survey line (line number, first position, step) and hands
// them to the data model, which files them under "Single Data". The line on show is not changed.
//
// GUI thread only; the kit must be started and dialog 119 declared. The dialog refers to the
// working line and the model during show only; every showing starts from the declared values.
// Failures are shown: when memory runs out the model is left as it was, a message says so and
// the dialog stays open; a last position out of range greys "&OK" without a message.
#pragma once

#include <cstdint>

#include "frame/ui/gwinterdlg.hpp"
#include "survey/typedef.hpp"

namespace trx {

class T_TRXDATA;

class T_CNVTSINGLEDLG final : public GWINTERDLG {
public:
  T_CNVTSINGLEDLG();

  // Shows the dialog over dialog `parent` for the records of `working`; "&OK" adds them to
  // `model` as a survey line. Returns true when it did.
  bool show(const ST_TRX_LINE& working, T_TRXDATA& model, int parent = 0);

  // Builds the survey line from the fields and adds it to the model; false when memory ran out.
  bool build_single_line();
  // Recomputes "Pos To:" from "Pos From:" and "Pos Step:", and greys "&OK" when it leaves the
  // range of positions.
  void update_position_end() const;

private:
  void init() override;
  bool handler(kit::Message message) override;

  std::int32_t n_ = 0;
  const ST_TRX_LINE* working_ = nullptr;  // during show only
  T_TRXDATA* model_ = nullptr;            // during show only
  bool converted_ = false;
};

}  // namespace trx
