// The open command (several native data files into the model) and the save-as dialog
// (dialog 108): which lines, text or binary, the text options, then the file.
//
// GUI thread only, but for a save's worker; the kit must be started and dialog 108 declared.
// The dialog refers to the model during show only. A save writes on a worker thread
// (frame/ui/jobrun.hpp) with "&Save" greyed; "Cancel" then stops it, leaving no new file and the
// old one as it was, and the dialog stays open. Failures are values shown to the user: a file
// that cannot be read is reported by the read routine the caller passes; a save that fails
// shows its Status in one error box and the dialog stays open; nothing throws.
#pragma once

#include <functional>
#include <string>

#include "frame/status.hpp"
#include "frame/ui/gwinterdlg.hpp"
#include "frame/ui/jobrun.hpp"
#include "frame/workerjob.hpp"
#include "survey/trxdata.hpp"

namespace trx {

// Lets the user choose several data files, starting in "LastPath"; reads each chosen file in
// order through `read`, then stores their folder as "LastPath". A cancelled dialog does nothing.
void open_data_files(const std::function<void(const std::string&)>& read);

// The name a save writes, so that the readers later take the file in the format it was saved
// in: a text save under a name read as binary gets ".TRX" appended, a binary save under a name
// read as text ".TRXB"; any other name stays.
std::string save_file_name(const std::string& chosen, bool binary);

class T_SAVEASDLG final : public GWINTERDLG {
public:
  bool corrd_column = true;  // text saves: write the CorrD column (box 1202)
  bool msec_column = true;   // text saves: milliseconds in their own column (radio 1242)

  T_SAVEASDLG();
  // Shows the dialog over dialog `parent` for the lines of `model`; returns when closed.
  void show(const T_TRXDATA& model, int parent);
  // True from a save's start until it ended or was cancelled.
  [[nodiscard]] bool saving() const noexcept { return job_.running(); }

private:
  void init() override;
  bool handler(kit::Message message) override;
  // Enables each list and its select boxes by its box; "&Save" when the model holds a line.
  void enable_lists() const;
  // Writes the selected lines to a file the user chooses; nothing without a selected line.
  void save();
  void drop_save();
  void save_ended();
  const T_TRXDATA* data_ = nullptr;  // during show only
  // The save's run: its worker writes the file and leaves how it went in saved_.
  ST_JOBRUN run_;
  Status saved_;
  WorkerJob job_;  // last: joined before what its work uses goes
};

}  // namespace trx
