// The DVX import dialog (dialog 114, "Import DVX *.fpc file(s)"): the user picks a folder,
// moves the wanted *.fpc files into the import list (its order is the order of the stations),
// names the survey line that receives them and imports; each file becomes one reading whose
// Field is the mean of its samples (DvxImport, survey/dvximport.hpp, does the reading).
//
// The program keeps one for its run, so that the folder chosen last survives from one opening
// to the next. GUI thread only, but for the import's worker (frame/ui/jobrun.hpp), which reads
// the files into the run's own readings while "&Import" is greyed; "&Cancel" then stops it and
// adds nothing. A run's progress and result show in the status text; files that were not
// imported are named, each with why, in one box afterwards.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/status.hpp"
#include "frame/ui/gwinterdlg.hpp"
#include "frame/ui/jobrun.hpp"
#include "frame/workerjob.hpp"
#include "survey/dvximport.hpp"
#include "survey/trxdata.hpp"

namespace trx {

class T_IMPORTDVXDLG final : public GWINTERDLG {
public:
  T_IMPORTDVXDLG();

  // Runs the dialog until it is closed; readings go to `data`.
  void show(T_TRXDATA& data);

  // The folder chosen last (empty until one is chosen).
  [[nodiscard]] const std::string& dvx_folder() const noexcept { return dvx_folder_; }
  // True from "&Import" until the import's run ended or was cancelled.
  [[nodiscard]] bool importing() const noexcept { return job_.running(); }

protected:
  void init() override;
  bool handler(kit::Message message) override;

private:
  void browse();
  void move_selected(bool to_import);
  void move_all(bool to_import);
  void refresh_dvx_counts();
  void import_dvx_files();
  void drop_import();
  void import_ended();
  void enter_pressed();

  std::string dvx_folder_;
  std::vector<std::string> folder_names_;  // real file names, in step with list 1124
  std::vector<std::string> import_names_;  // real file names, in step with list 1128
  int last_changed_list_ = 0;
  T_TRXDATA* data_ = nullptr;
  // The import's run: its worker fills readings_, result_ and read_, and counts the files done
  // for the status text; the dialog takes them once the run has ended.
  ST_JOBRUN run_;
  std::int32_t line_ = 0;
  std::string status_before_;
  std::vector<ST_TRX_RECORD> readings_;
  DvxImportResult result_;
  Status read_;
  std::atomic<std::int32_t> files_done_{0};
  std::atomic<std::int32_t> files_imported_{0};
  WorkerJob job_;  // last: joined before what its work uses goes
};

}  // namespace trx
