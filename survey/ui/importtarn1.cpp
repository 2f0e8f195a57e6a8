// The SD-card import dialog over the card reader of survey/tarncard.hpp.
#include "survey/ui/importtarn1.hpp"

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

T_IMPORTTARN1& tarn_card_dialog() {
  static T_IMPORTTARN1 dialog;
  return dialog;
}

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
  std::vector<ST_TRX_RECORD> readings;
  const Status read = read_tarn_card_file(file.path, file.count, timing, readings);
  time_zone_ = timing.time_zone;
  // A preview by the instrument clock reads no zone: the field shows none rather than -999.
  if (time_zone_ == TARN_NO_TIME_ZONE) {
    kit::put_text(id::time_zone, "");
  } else {
    kit::put_int(id::time_zone, time_zone_);
  }
  if (!read.ok()) return read;
  show_readings(std::move(readings));
  return Status::success();
}

bool T_IMPORTTARN1::import_all_files() {
  if (reading_total() < 1) return false;
  TarnTiming timing;
  timing.gps_time = kit::get_radio(id::gps_radio) == 1;
  timing.time_zone = time_zone_;
  std::vector<TarnFile> files;
  for (const ListedInstrumentFile& f : listed_files()) files.push_back({f.path, f.count});
  const Status imported = import_tarn_files(files, timing, projection(), data());
  if (!imported.ok()) {
    show_status_box(imported, i18n().text_by_id(text_error_title));
    return false;
  }
  time_zone_ = timing.time_zone;
  if (timing.clock_fallbacks > 0) {
    const std::string text = replace_first(i18n().text_by_id(text_clock_used), "%s",
                                           std::to_string(timing.clock_fallbacks));
    kit::message_box(kit::buttons_ok, kit::icon_information, 1, text,
                     i18n().text_by_id(text_title));
  }
  return true;
}

}  // namespace trx
