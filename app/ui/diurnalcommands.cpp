// The diurnal correction command: runs the correction dialog, and after each pass corrects the
// working copy of the line on show the same way, so that a later "&Save change" cannot write
// the old values back.
#include <algorithm>

#include "app/ui/commands.hpp"
#include "app/diurnal.hpp"
#include "app/ui/mainprog.hpp"
#include "resources/main/commands/command_ids.hpp"

namespace trx {
namespace {

// True when the pass reached the survey line `line` (it corrected all of it, or its runs up to
// the date that stopped the pass).
bool pass_reached(const MainProgram& p, const ST_TRX_LINE* line, const DiurnalResult& r) {
  const auto& lines = p.data.survey_lines();
  const auto it =
      std::find_if(lines.begin(), lines.end(), [line](const auto& l) { return l.get() == line; });
  if (it == lines.end()) return false;
  return r.failed_line < 0 || it - lines.begin() <= r.failed_line;
}

void correct_line_on_show(MainProgram& p, const DiurnalResult& r, float reference) {
  const ST_TRX_LINE* source = p.process.source_line();
  if (source == nullptr || source->kind != LINE_KIND_SURVEY || !pass_reached(p, source, r)) {
    return;
  }
  const auto records = p.working_records();
  if (!records) return;
  (void)correct_records(*records, p.data, reference);
  p.refresh_line_views();
}

}  // namespace

void register_diurnal_commands(CommandTable& table, MainProgram& p) {
  p.correctd_dialog.after_pass = [&p](const DiurnalResult& r, float reference) {
    correct_line_on_show(p, r, reference);
  };
  table.add({.id = cmd::diurnal_correction,
             .handler =
                 [&p](int) {
                   p.correctd_dialog.show();
                   return false;
                 },
             .tip = "Correction for the diurnal variations of the Earth main magnetic field."});
}

}  // namespace trx
