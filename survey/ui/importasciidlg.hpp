// The text import dialog (dialog 115, "Import ASCII file"): the user picks a foreign text
// file, sets for each import channel a column or a constant and its layout in a panel, sees
// the first data lines in a preview grid, may skip header rows and name the columns from one
// of them, loads or saves the format as a *.trxfmt file, and imports. The reading itself is
// AsciiImport (survey/asciiimport.hpp); this class only configures it and shows its report.
// The import reads on a worker thread (frame/ui/jobrun.hpp) while the dialog stays usable, its
// progress in the bar and "&OK" greyed; "&Cancel" then stops it and adds nothing. A run that
// ends hands its readings to the data model in one call and shows its report.
//
// The program keeps one for its run, so that the format, the column labels and the channel on
// show survive from one opening to the next. GUI thread only, but for the import's worker,
// which reads the file and fills the run's own readings and result. Failures are shown
// to the user: lines that did not import and unusable settings in the report list, an
// unreadable text file or *.trxfmt file in a message box naming the file and the reason.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/ui/gwinterdlg.hpp"
#include "frame/ui/jobrun.hpp"
#include "frame/workerjob.hpp"
#include "survey/asciiformat.hpp"
#include "survey/asciiimport.hpp"
#include "survey/trxdata.hpp"

namespace trx {

class T_IMPORTASCIIDLG final : public GWINTERDLG {
public:
  T_IMPORTASCIIDLG();

  // Asks for the file (starting in "LastPath"), then runs the dialog until it is closed;
  // readings go to `data`. Nothing is shown when no file is chosen or the file has no line.
  void show(T_TRXDATA& data);

  // The format record (kept for the whole run).
  [[nodiscard]] const ST_ASCIIFORMAT& format() const noexcept { return format_; }
  [[nodiscard]] const std::vector<std::string>& column_labels() const noexcept { return labels_; }
  // True from "&OK" until the import's run ended or was cancelled.
  [[nodiscard]] bool importing() const noexcept { return job_.running(); }

protected:
  void init() override;
  bool handler(kit::Message message) override;

private:
  void fill_preview(int skip);
  void show_channel_settings();
  void colour_columns();
  void put_labels();
  void set_entry();
  void enter_pressed(int source);
  void load_format();
  void save_format();
  void import_file();
  void drop_import();
  void import_ended();
  void enable_panel(bool column);
  std::string channel_text(int k) const;

  ST_ASCIIFORMAT format_;
  std::vector<std::string> labels_;
  int column_count_ = 0;
  int current_channel_ = 1;
  int last_changed_list_ = 0;
  bool header_list_ = true;  // list 1138 holds a report, not file lines
  int skipped_listed_ = 0;
  AsciiImport import_;
  AsciiImport::Preview preview_;
  T_TRXDATA* data_ = nullptr;
  // The import's run: its worker fills readings_ and result_, which the dialog takes once the
  // run has ended.
  ST_JOBRUN run_;
  std::vector<ST_TRX_RECORD> readings_;
  AsciiImport::Result result_;
  WorkerJob job_;  // last: joined before what its work uses goes
};

}  // namespace trx
