// The SD-card import (dialog 118 for *.trn files): lists the chosen cards with their reading
// counts, previews one with the time source chosen (GPS mark or instrument clock), and imports
// all of them into the data model in one call, all or nothing. The time zone field is
// disabled: it shows the instrument's time zone of the last preview, which the import uses.
//
// The program keeps one for its run (menu command and command-line files). GUI thread only. Failures are shown in one
// box naming the file and why; a failed import adds nothing and keeps the dialog open.
#pragma once

#include <cstdint>
#include <vector>

#include "survey/tarncard.hpp"
#include "survey/ui/importtarn.hpp"

namespace trx {

class T_IMPORTTARN1 final : public T_IMPORTTARN {
public:
  // The time zone of the last preview (hours; outside +-24 each reading takes its header's).
  [[nodiscard]] std::int32_t time_zone() const noexcept { return time_zone_; }

protected:
  void set_tarn_texts() override;
  Status add_tarn_file(const std::string& path) override;
  Status fill_grid_from_file(const ListedInstrumentFile& file) override;
  WorkerJob::Work import_work(std::vector<ST_TRX_RECORD>& readings, Status& read) override;
  bool import_ended(const Status& imported) override;

private:
  std::int32_t time_zone_ = 0;  // the field only shows it; it may hold -999 after a preview
  TarnTiming timing_;           // of the import's run: the worker's until it ended
};

}  // namespace trx
