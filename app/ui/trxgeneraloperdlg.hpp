// The base of the range tool dialogs (statistics, moving average, spike removal, range fill):
// the range and channel controls they share, preset from the plot's marked range, and the
// range, channel and changed flag that a tool reads and reports.
//
// GUI thread only. The dialog refers to the processing engine whose working copy it works on
// (not owned; set by set_range and valid for one showing). Failures are the derived tools'
// to show; the range itself never fails: a reversed range is swapped and one outside the line
// is clamped.
#pragma once

#include <cstdint>

#include "app/trxprocess.hpp"
#include "frame/ui/gwinterdlg.hpp"

namespace trx {

class T_GENERALOPERDLG : public GWINTERDLG {
public:
  // The plot's marked range as given (-1 for an unmarked side).
  std::int32_t preset_from = -1;
  std::int32_t preset_to = -1;
  // The range and channel as read_range last read them from the dialog.
  std::int32_t from = -1;
  std::int32_t to = -1;
  std::int32_t channel = 11;
  // Set by a tool whose run changed the working copy; cleared by each show.
  bool changed = false;

  // Stores the marked range (into both the preset and the range) and the engine, and switches
  // the field-changed messages on.
  void set_range(std::int32_t marked_start, std::int32_t marked_end, ST_PROCESS& process);
  // Reads the range ("All": every record; "Range": the fields, swapped and clamped to the
  // working copy) and the channel of the selected channel radio.
  void read_range();

protected:
  T_GENERALOPERDLG() = default;

  // Runs a show: clears the changed flag, set_range, the dialog id, then show_modal. Returns
  // the changed flag.
  bool show_tool(int dialog, std::int32_t marked_start, std::int32_t marked_end,
                 ST_PROCESS& process, int parent_dialog);
  // The from and to fields from the marked range, and the shared language texts.
  void init_range_controls();
  // The shared part of every tool's handler: the run button reads the range (the tool goes on),
  // Cancel closes (true), choosing "All" or "Range" greys or enables the from and to fields.
  bool handle_range_message(const kit::Message& m);
  // Records of the working copy (0 when no line is on show).
  [[nodiscard]] std::int32_t record_count() const;
  [[nodiscard]] ST_PROCESS& process() const { return *process_; }

private:
  ST_PROCESS* process_ = nullptr;
};

}  // namespace trx
