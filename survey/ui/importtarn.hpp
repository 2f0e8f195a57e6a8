// The base of the instrument import dialog (dialog 118): the user chooses several files of one
// folder once per opening, sees them listed with their reading counts, previews one file's
// readings in a grid, sets how positions are projected (ellipsoid, 3- or 6-degree zones,
// central meridian or "Auto") and how times are taken, and imports every listed file into the
// data model in one call. The derived dialogs (SD-card and stream files) supply the
// file-specific steps through the pure virtual operations.
//
// GUI thread only, but for the import's worker (frame/ui/jobrun.hpp): "Import All Data" reads
// the listed files on it with the button greyed, and "&Close" while it reads stops it and adds
// nothing (the dialog stays open); a read that ends hands its readings to the model in one
// call. The ellipsoid list ("Ellipsoid.ini" in the program folder, read once and
// kept for the run) and the projection settings are module state shared by both kinds; the
// parameter set (ext_par()) receives the chosen ellipsoid, zone width and meridian. Failures
// are shown to the user: an unusable "Ellipsoid.ini" (the dialog then does not open), files
// left out of the list, a failed preview or import, each in one box naming the file and why. A
// preview that ends at a damaged record after readings came in informs (under the dialog's
// title) how far the file was read; only a file that gave nothing is shown as an error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/status.hpp"
#include "frame/ui/gwinterdlg.hpp"
#include "frame/ui/jobrun.hpp"
#include "frame/workerjob.hpp"
#include "survey/ellipsoid.hpp"
#include "survey/gausskrueger.hpp"
#include "survey/trxdata.hpp"
#include "survey/typedef.hpp"

namespace trx {

// One file of the list: its full path and the reading count it was listed with. The list item
// only shows them; the import uses these.
struct ListedInstrumentFile final {
  std::string path;
  std::int64_t count = 0;
};

class T_IMPORTTARN : public GWINTERDLG {
public:
  // Opens the dialog; readings go to `data`. With a start file, that file is listed and
  // previewed right after the dialog shows. The dialog does not open when "Ellipsoid.ini"
  // gives no ellipsoid (a box names the file and why).
  void show(T_TRXDATA& data, const std::string& start_file = {});

  [[nodiscard]] std::int64_t reading_total() const noexcept { return reading_total_; }
  [[nodiscard]] const std::vector<ListedInstrumentFile>& listed_files() const noexcept {
    return files_;
  }
  // Folder of the listed files with its trailing "/"; empty outside show().
  [[nodiscard]] const std::string& folder() const noexcept { return folder_; }
  // Readings of the last preview, projected.
  [[nodiscard]] const std::vector<ST_TRX_RECORD>& preview() const noexcept { return preview_; }
  // True from "Import All Data" until the import's run ended or was cancelled.
  [[nodiscard]] bool importing() const noexcept { return job_.running(); }

protected:
  T_IMPORTTARN();

  void init() override;
  bool handler(kit::Message message) override;

  // Sets the title, filter and file-button text ids (and may set the DateTime controls).
  virtual void set_tarn_texts() = 0;
  // Counts the readings of one file and lists it with list_file; a failure (the file is left
  // out) says why.
  virtual Status add_tarn_file(const std::string& path) = 0;
  // Reads the file's readings for the preview and shows them with show_readings; a failure
  // says why. Readings shown before a failure are the ones the import keeps of that file.
  virtual Status fill_grid_from_file(const ListedInstrumentFile& file) = 0;
  // Reads the options the import uses and returns the work that reads every listed file into
  // `readings` (status in `read`) on the worker, touching nothing of the dialog but what it
  // captured; no work when there is nothing to import.
  virtual WorkerJob::Work import_work(std::vector<ST_TRX_RECORD>& readings, Status& read) = 0;
  // After the work ended and its readings went to the model (`imported` says how it went):
  // reports; true when it imported (the dialog then closes).
  virtual bool import_ended(const Status& imported) = 0;

  // Appends the file to the list (item "count @ name") and to the totals.
  void list_file(const std::string& path, std::int64_t count);
  // Projects the readings and shows them in the grid, one row each.
  void show_readings(std::vector<ST_TRX_RECORD> readings);
  // The projection the coordinate options chose at the last preview or import.
  [[nodiscard]] ProjectionSettings projection() const;
  [[nodiscard]] T_TRXDATA& data() const { return *data_; }
  // Shows a message naming the files and why, in one box; nothing for no line.
  static void show_problems(const std::string& heading, const std::vector<std::string>& lines,
                            bool error);

  int title_id = 0;   // string id of the dialog title
  int filter_id = 0;  // string id of the file dialog's filter
  int button_id = 0;  // string id of the file button's text

private:
  void open_start_file();
  void choose_tarn_files(const std::string& file);
  void preview_selected_file();
  void report_preview_failure(const ListedInstrumentFile& file, const Status& failed) const;
  void read_coordinate_options();
  void fill_ellipsoids();
  void show_meridian(bool automatic);
  void pick_meridian_angle();
  void start_import();
  void drop_import();
  bool import_done();

  std::int64_t reading_total_ = 0;
  std::vector<ListedInstrumentFile> files_;  // in step with list 1167
  std::string folder_;
  std::string start_file_;
  std::vector<ST_TRX_RECORD> preview_;
  T_TRXDATA* data_ = nullptr;
  // The import's run (during show only): its worker fills imported_ and read_.
  ST_JOBRUN run_;
  std::vector<ST_TRX_RECORD> imported_;
  Status read_;
  WorkerJob job_;
};

// "name: read up to reading n (why)": what was kept of a file read up to a damaged record.
std::string read_up_to_text(const std::string& name, std::int64_t readings, const std::string& why);

// The ellipsoid list of the run (empty until a dialog opened with a usable "Ellipsoid.ini").
const std::vector<Ellipsoid>& instrument_ellipsoids();
// Empties the list so that the next opening reads "Ellipsoid.ini" again (tests).
void forget_instrument_ellipsoids();

}  // namespace trx
