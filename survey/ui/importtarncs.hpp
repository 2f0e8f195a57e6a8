// The stream-file import (dialog 118 for the *.ndx files of the Tarn-CS variant): lists the
// chosen files with their record counts, previews at most 9999 readings of one, and imports
// every listed file into the data model in one call. The time source is always the stream's
// own marks, so the GPS/System choice is hidden; the time zone is editable (8 at every opening).
//
// The program keeps one for its run. GUI thread only. Failures are shown in
// one box: files left out of the list, a preview that fails, and after an import the files
// skipped or cut short and the samples without a value; when nothing was imported the
// dialog stays open.
#pragma once

#include <cstdint>
#include <vector>

#include "survey/tarncsreader.hpp"
#include "survey/ui/importtarn.hpp"

namespace trx {

inline constexpr int STREAM_PREVIEW_ROWS = 9999;

class T_IMPORTTARNCS final : public T_IMPORTTARN {
protected:
  void set_tarn_texts() override;
  Status add_tarn_file(const std::string& path) override;
  Status fill_grid_from_file(const ListedInstrumentFile& file) override;
  WorkerJob::Work import_work(std::vector<ST_TRX_RECORD>& readings, Status& read) override;
  bool import_ended(const Status& imported) override;

private:
  std::int32_t time_zone_ = 8;  // hours
  StreamImportReport report_;   // of the import's run: the worker's until it ended
};

}  // namespace trx
