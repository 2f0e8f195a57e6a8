// The condition deletion and decimation dialog (dialog 121): the user writes a formula over the
// record variables, tests it, then counts or removes the matching records of the working copy
// of the line on show.
//
// GUI thread only; the kit must be started and dialog 121 declared. The dialog refers to the
// engine it was made with, which must outlive it, and owns its formula evaluator. The formula
// last tested or cancelled is remembered for the next showing without a preset. Failures are
// shown to the user: a formula that does not compile shows the evaluator's text under "Err";
// nothing throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formula/formulaeval.hpp"
#include "frame/ui/gwinterdlg.hpp"

namespace trx {

class ST_PROCESS;

class T_REMOVECONDITIONDLG final : public GWINTERDLG {
public:
  explicit T_REMOVECONDITIONDLG(ST_PROCESS& process,
                                FormulaModule& module = FormulaModule::process_instance());

  // Shows the dialog over dialog `parent` with the preset formula, or without one (the
  // remembered formula, else the first preset of the list). Returns the number of records the
  // closing "Remove !" removed; 0 when cancelled.
  std::int32_t show(std::optional<std::string_view> preset, int parent = 0);

  // Inserts text at the formula's caret (replacing a selection, one undoable step), gives the
  // formula the focus and greys "Remove !" and "Count": the text changed, so it needs a new
  // "Test".
  void focus_formula(std::string_view text);
  // Compiles the formula (remembering it); 1 when it compiled, 0 otherwise (an error is shown,
  // a blank formula shows nothing).
  std::int32_t check_formula();

  // The formula shown at the next opening without a preset.
  [[nodiscard]] const std::string& remembered_formula() const { return remembered_; }

private:
  void init() override;
  bool handler(kit::Message message) override;
  bool on_button(int id);
  void on_field_changed(int first, int second);
  // Enables "Remove !" and "Count" only while the formula compiled and is unchanged since.
  void set_ready(bool ready);
  void report(int text_id, std::int32_t n, std::string_view title) const;

  ST_PROCESS* process_;
  T_FORMULAEVALCLASS evaluator_;
  std::int32_t result_ = 0;
  std::optional<std::string> preset_;
  std::string remembered_;
  bool ready_ = false;
};

}  // namespace trx
