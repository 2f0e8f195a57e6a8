// The SD-card import dialog over the card reader of survey/tarncard.hpp.
#include "survey/ui/importtarn1.hpp"

#include <cstdlib>

#include "frame/ui/statusbox.hpp"
#include "frame/ui/trxlang.hpp"
#include "frame/util.hpp"
#include "kit/dialog.hpp"
#include "kit/prompter.hpp"
#include "resources/main/dialogs/dialog118.hpp"
#include "survey/tarncard.hpp"

namespace trx {
namespace {

namespace id = tarn_import_ids;

constexpr int text_title = 1501;
constexpr int text_filter = 9039;
constexpr int text_button = 1502;
constexpr int text_clock_used = 1517;
constexpr int text_error_title = 9021;

}  // namespace

void T_IMPORTTARN1::set_tarn_texts() {
  title_id = text_title;
  filter_id = text_filter;
  button_id = text_button;
  time_zone_ = kit::get_int(id::time_zone);
}

Status T_IMPORTTARN1::add_tarn_file(const std::string& path) {
  std::int64_t count = 0;
  const Status counted = count_tarn_file(path, count);
  if (!counted.ok()) return counted;
  if (count < 1) return Status::failure("no reading", path);
  list_file(path, count);
  return Status::success();
}

Status T_IMPORTTARN1::fill_grid_from_file(const ListedInstrumentFile& file) {
  TarnTiming timing;
  timing.gps_time = kit::get_radio(id::gps_radio) == 1;
  timing.time_zone = TARN_NO_TIME_ZONE;
  timing.zone_per_reading = true;  // each previewed reading with its own zone; the last one's
                                   // is shown and used by the import
  std::vector<ST_TRX_RECORD> readings;
  const Status read = read_tarn_card_file(file.path, file.count, timing, readings);
  if (!read.ok()) {
    time_zone_ = TARN_NO_TIME_ZONE;  // the import then checks each header's zone itself
    return read;
  }
  time_zone_ = timing.time_zone;
  // Under the system clock no zone was read: the field stays blank rather than showing the
  // nearest end of its range.
  if (std::abs(time_zone_) <= 24) {
    kit::put_int(id::time_zone, time_zone_);
  } else {
    kit::put_text(id::time_zone, "");
  }
  show_readings(std::move(readings));
  return Status::success();
}

WorkerJob::Work T_IMPORTTARN1::import_work(std::vector<ST_TRX_RECORD>& readings, Status& read) {
  if (reading_total() < 1) return {};
  timing_ = TarnTiming{};
  timing_.gps_time = kit::get_radio(id::gps_radio) == 1;
  timing_.time_zone = time_zone_;
  std::vector<TarnFile> files;
  for (const ListedInstrumentFile& f : listed_files()) files.push_back({f.path, f.count});
  return [this, files = std::move(files), projection = projection(), &readings,
          &read](WorkerJob::Control& c) {
    read = read_tarn_files(files, timing_, projection, readings, [&c] { return !c.stop_asked(); });
  };
}

bool T_IMPORTTARN1::import_ended(const Status& imported) {
  if (!imported.ok()) {
    show_status_box(imported, i18n().text_by_id(text_error_title));
    return false;
  }
  time_zone_ = timing_.time_zone;
  if (timing_.clock_fallbacks > 0) {
    const std::string text = replace_first(i18n().text_by_id(text_clock_used), "%s",
                                           std::to_string(timing_.clock_fallbacks));
    kit::message_box(kit::buttons_ok, kit::icon_information, 1, text,
                     i18n().text_by_id(text_title));
  }
  return true;
}

}  // namespace trx
