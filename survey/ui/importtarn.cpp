// The instrument import dialog base: file list, preview grid, coordinate and time options.
#include "survey/ui/importtarn.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "frame/format.hpp"
#include "frame/trxextpar.hpp"
#include "frame/ui/kp_setting.hpp"
#include "frame/ui/statusbox.hpp"
#include "frame/ui/trxlang.hpp"
#include "frame/util.hpp"
#include "kit/dialog.hpp"
#include "kit/grid.hpp"
#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "platform/program_dir.hpp"
#include "resources/main/dialogs/dialog118.hpp"

namespace trx {
namespace {

namespace id = tarn_import_ids;

constexpr int text_first = 1501;        // title, then the texts of translated_fields
// cell_text fills exactly these 13 columns, numbered 1 to 13.
constexpr int text_grid_first = 1601;   // the 13 column headings
constexpr int text_error_title = 9021;  // "Error"
constexpr int text_files_left_out = 1516;
constexpr int text_read_up_to = 1520;
// The grid starts with this many empty rows and no provider, until a file is previewed.
constexpr int grid_rows_at_start = 20;
// init reads the stored meridian back as "Auto" by this test; read_coordinate_options stores
// AUTO_MERIDIAN when "Auto" is checked.
constexpr double auto_stored_below = -299.0;  // a stored meridian below this means "Auto"

// The order here must match the texts that follow text_first.
constexpr std::array<int, 12> translated_fields = {
    id::file_button,  id::datetime_box, id::gps_radio,      id::system_radio,
    id::zone_label,   id::import_all,   id::coordinate_box, id::ellipsoid_label,
    id::three_degree, id::six_degree,   id::meridian_label, id::auto_meridian};

// What the coordinate options chose, kept for the run.
struct ProjectionState {
  // Read once from Ellipsoid.ini and kept across openings; forget_instrument_ellipsoids empties it
  // so the next show reads it again.
  std::vector<Ellipsoid> ellipsoids;
  // Uses the same 1-based numbering as the ellipsoid list box.
  int chosen = 0;  // 1-based index into ellipsoids, 0 none
  // These defaults hold only until read_coordinate_options first runs.
  std::int32_t zone_width = 6;
  double meridian = 117.0;
};

// One state, created on first use, shared by every instrument dialog and every opening.
ProjectionState& state() {
  static ProjectionState s;
  return s;
}

std::string text_of(int text_id) { return i18n().text_by_id(text_id); }

std::string file_name_of(const std::string& path) {
  // Only '/' separates folders here: "data/a.tarn" gives "a.tarn", and a path with no '/' is
  // returned whole.
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string trimmed(std::string text) {
  // Drops only leading blanks, such as those a fixed-width layout leaves; an all-blank text
  // becomes empty.
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

std::string real_cell(std::string_view layout, double value) {
  return trimmed(compiled_format(layout).format({value}));
}

// The text of one grid cell of a reading (columns as the grid declares them).
std::string cell_text(const ST_TRX_RECORD& r, int col) {
  switch (col) {
    case 1:
      return std::string(1, r.M);
    case 2:
      // Day, month and year, zero-padded to 2, 2 and 4 digits and joined by dots.
      return compiled_format("(I2.2,'.',I2.2,'.',I4.4)")
          .format({r.Date.day(), r.Date.month(), r.Date.year()});
    case 3:
      // Milliseconds are shown only when the reading flags them as valid.
      if (r.has_flag(FLAG_MSEC_VALID)) {
        return compiled_format("(I2.2,':',I2.2,':',I2.2,'.',I3.3)")
            .format({r.Time.hour(), r.Time.minute(), r.Time.second(), r.mSec});
      }
      return compiled_format("(I2.2,':',I2.2,':',I2.2)")
          .format({r.Time.hour(), r.Time.minute(), r.Time.second()});
    case 4:
      return int_to_text(r.Line);
    case 5:
      return int_to_text(r.Pos);
    case 6:
      return real_cell("(F13.7)", r.Latitude);
    case 7:
      return real_cell("(F13.7)", r.Longitude);
    case 8:
      return real_cell("(F14.3)", r.GPS_X);
    case 9:
      return real_cell("(F14.3)", r.GPS_Y);
    case 10:
      return real_cell("(F11.2)", r.GPS_Z);
    case 11:
      return real_cell("(F12.3)", r.Field);
    case 12:
      return real_cell("(F9.3)", static_cast<double>(r.Err));
    case 13:
      // The gradient is shown only for readings marked 'G' or 'Z'; other rows leave the cell
      // blank.
      return r.M == 'G' || r.M == 'Z' ? real_cell("(F11.3)", r.Grad) : std::string();
    default:
      return {};
  }
}

}  // namespace

std::string read_up_to_text(const std::string& name, std::int64_t readings,
                            const std::string& why) {
  // Fills the three "%s" of the translated text in order: file name, reading count, reason.
  std::string line = replace_first(text_of(text_read_up_to), "%s", name);
  line = replace_first(line, "%s", std::to_string(readings));
  return replace_first(line, "%s", why);
}

const std::vector<Ellipsoid>& instrument_ellipsoids() { return state().ellipsoids; }

void forget_instrument_ellipsoids() {
  state().ellipsoids.clear();
  // chosen is reset too, so projection() reports no ellipsoid until the options are read again.
  state().chosen = 0;
}

// job_ is built from run_.notify(), so run_ must be initialised before it, as the member order
// ensures.
T_IMPORTTARN::T_IMPORTTARN()
    : run_(id::dialog, id::import_all, 0, {id::file_button, id::enter_button, id::dms_button}),
      job_(run_.notify()) {
  dialog_id = id::dialog;
}

void T_IMPORTTARN::show(T_TRXDATA& data, const std::string& start_file) {
  // A failed read shows its box and the dialog is not opened; the list stays empty, so the next
  // show tries again.
  if (state().ellipsoids.empty()) {
    const Status read = read_ellipsoid_ini(program_file_path("Ellipsoid.ini"), state().ellipsoids);
    if (!read.ok()) {
      show_status_box(read, text_of(text_error_title));
      return;
    }
  }
  dialog_id = id::dialog;
  data_ = &data;
  folder_ = last_folder();
  start_file_ = start_file;
  // A start file is opened once the dialog is shown; clearing after_show keeps an earlier start
  // file from being reopened.
  if (start_file_.empty()) {
    after_show = nullptr;
  } else {
    after_show = [](GWINTERDLG& d) { static_cast<T_IMPORTTARN&>(d).open_start_file(); };
  }
  // The handler needs field-changed messages to react to the "Auto" meridian check.
  const bool field_changes = kit::message_type_enabled(kit::msg_field_changed);
  kit::enable_message_type(kit::msg_field_changed, true);
  show_modal();
  // The work may use the derived dialog's members: it never outlives show.
  if (run_.cancel(job_)) drop_import();
  kit::enable_message_type(kit::msg_field_changed, field_changes);
  // Everything here belongs to one opening; the projection state kept by state() survives.
  folder_.clear();
  start_file_.clear();
  after_show = nullptr;
  files_.clear();
  preview_.clear();
  reading_total_ = 0;
  data_ = nullptr;
}

void T_IMPORTTARN::open_start_file() {
  if (!start_file_.empty()) choose_tarn_files(start_file_);
}

void T_IMPORTTARN::init() {
  reading_total_ = 0;
  files_.clear();
  preview_.clear();
  set_tarn_texts();
  if (i18n().has_language_dll()) {
    int first = text_first;
    i18n().apply_dialog_texts(id::dialog, first, translated_fields);
    int heading = text_grid_first;
    i18n().label_grid_columns(id::dialog, id::preview_grid, id::grid_columns, heading);
  }
  // set_tarn_texts runs first because title_id and button_id are read here.
  kit::set_dialog_title(text_of(title_id));
  kit::put_text(id::file_button, text_of(button_id));
  kit::set_state(id::file_button, kit::state_enabled);
  kit::set_state(id::import_all, kit::state_disabled);
  kit::grid_set_provider(id::preview_grid, grid_rows_at_start, {});
  fill_ellipsoids();
  // Radio 1 selects three-degree zones and 2 six-degree ones; a stored width of 6 selects 2, the
  // same mapping read_coordinate_options reads back.
  kit::put_radio(id::three_degree, ext_par().zone_width == 3 ? 1 : 2);
  const bool automatic = ext_par().central_meridian < auto_stored_below;
  kit::put_check(id::auto_meridian, automatic ? 1 : 0);
  // With "Auto" the meridian field is left unwritten and hidden by show_meridian.
  if (!automatic) kit::put_real(id::meridian, ext_par().central_meridian);
  show_meridian(automatic);
}

void T_IMPORTTARN::fill_ellipsoids() {
  kit::list_clear(id::ellipsoid_list);
  for (const Ellipsoid& e : state().ellipsoids) kit::list_append(id::ellipsoid_list, e.name);
  const std::size_t chosen = find_ellipsoid(state().ellipsoids, ext_par().ellipsoid_name);
  // find_ellipsoid gives a 0-based index and the list is 1-based, hence the + 1.
  kit::list_select(id::ellipsoid_list, static_cast<int>(chosen) + 1);
}

void T_IMPORTTARN::show_meridian(bool automatic) {
  // "Auto" hides both the meridian field and its DMS button; otherwise both are usable.
  const int look = automatic ? kit::state_hidden : kit::state_enabled;
  kit::set_state(id::meridian, look);
  kit::set_state(id::dms_button, look);
}

void T_IMPORTTARN::read_coordinate_options() {
  ProjectionState& s = state();
  s.chosen = kit::list_index(id::ellipsoid_list);
  // An index beyond the loaded ellipsoids counts as none chosen, and then the stored ellipsoid
  // name is kept.
  if (s.chosen > static_cast<int>(s.ellipsoids.size())) s.chosen = 0;
  if (s.chosen >= 1) {
    ext_par().ellipsoid_name = s.ellipsoids[static_cast<std::size_t>(s.chosen - 1)].name;
  }
  s.zone_width = kit::get_radio(id::three_degree) == 1 ? 3 : 6;
  ext_par().zone_width = static_cast<std::int16_t>(s.zone_width);
  // The meridian is kept in full in the state but stored in ext_par as a float, so only about
  // seven significant digits come back at the next opening.
  s.meridian = kit::get_check(id::auto_meridian) == 1 ? AUTO_MERIDIAN : kit::get_real(id::meridian);
  ext_par().central_meridian = static_cast<float>(s.meridian);
}

ProjectionSettings T_IMPORTTARN::projection() const {
  const ProjectionState& s = state();
  ProjectionSettings p;
  p.zone_width = s.zone_width;
  p.meridian = s.meridian;
  // Checked against the current list, which forget_instrument_ellipsoids may have emptied since
  // the choice.
  p.has_ellipsoid = s.chosen >= 1 && s.chosen <= static_cast<int>(s.ellipsoids.size());
  if (p.has_ellipsoid) {
    const Ellipsoid& e = s.ellipsoids[static_cast<std::size_t>(s.chosen - 1)];
    p.a = e.a;
    p.flattening = e.flattening();
  }
  return p;
}

void T_IMPORTTARN::list_file(const std::string& path, std::int64_t count) {
  reading_total_ += count;
  // files_ stays in step with the file list, so item n is files_[n - 1]; the item reads like "250
  // @ a.tarn".
  files_.push_back({path, count});
  kit::list_append(id::file_list, std::to_string(count) + " @ " + file_name_of(path));
}

void T_IMPORTTARN::show_problems(const std::string& heading, const std::vector<std::string>& lines,
                                 bool error) {
  // An empty list shows no box.
  if (lines.empty()) return;
  std::string text = heading;
  for (const std::string& line : lines) text += "\n" + line;
  kit::message_box(kit::buttons_ok, error ? kit::icon_error : kit::icon_exclamation, 1, text,
                   text_of(text_error_title));
}

void T_IMPORTTARN::choose_tarn_files(const std::string& file) {
  std::vector<std::string> paths;
  if (!file.empty()) {
    paths.push_back(file);
  } else {
    std::string start = folder_;
    if (!kit::choose_file(kit::file_open_several, text_of(filter_id), start, {}, &paths)) return;
    // When paths stays empty, the choice left in start is taken as the one file.
    if (paths.empty() && !start.empty()) paths.push_back(start);
  }
  // A new choice replaces the files and readings listed before.
  reading_total_ = 0;
  files_.clear();
  kit::list_clear(id::file_list);
  std::vector<std::string> left_out;
  const std::string folder = for_each_selected_file(paths, [&](const std::string& path, int) {
    const Status added = add_tarn_file(path);
    if (!added.ok()) left_out.push_back(added.message());
  });
  folder_ = folder;
  show_problems(text_of(text_files_left_out), left_out, false);
  // With no readings the file button stays usable for another try; otherwise it is greyed, the
  // first file is previewed and its folder becomes the last path.
  if (reading_total_ < 1) return;
  kit::set_state(id::file_button, kit::state_disabled);
  kit::list_select(id::file_list, 1);
  preview_selected_file();
  kp_setting().put_folder_value(ST_KPSETTING::last_path, folder_);
}

void T_IMPORTTARN::preview_selected_file() {
  const int item = kit::list_index(id::file_list);
  if (item < 1 || item > static_cast<int>(files_.size())) return;
  // When kit::numbers_ok reports false, nothing is read.
  if (!kit::numbers_ok()) return;
  preview_.clear();
  kit::grid_set_provider(id::preview_grid, 0, {});
  // The options are read before the file so that show_readings projects the preview with the
  // settings now entered.
  read_coordinate_options();
  const ListedInstrumentFile& file = files_[static_cast<std::size_t>(item - 1)];
  const Status filled = fill_grid_from_file(file);
  kit::set_state(id::import_all, kit::state_enabled);
  if (!filled.ok()) report_preview_failure(file, filled);
}

// A file that gave readings before its damage is readable: they are previewed and the import
// keeps them, so the box informs under the dialog's title. Only a file that gave nothing is an
// error.
void T_IMPORTTARN::report_preview_failure(const ListedInstrumentFile& file,
                                          const Status& failed) const {
  // With no reading previewed the failure is an error; otherwise the box names the file and how
  // many readings were read, for instance 120, before the reason.
  if (preview_.empty()) {
    show_status_box(failed, text_of(text_error_title));
    return;
  }
  const std::string text = read_up_to_text(
      file_name_of(file.path), static_cast<std::int64_t>(preview_.size()), failed.reason);
  kit::message_box(kit::buttons_ok, kit::icon_information, 1, text, text_of(title_id));
}

void T_IMPORTTARN::show_readings(std::vector<ST_TRX_RECORD> readings) {
  const ProjectionSettings p = projection();
  // Each reading is projected with the current coordinate options before it is shown.
  for (ST_TRX_RECORD& r : readings) project_record(r, p);
  preview_ = std::move(readings);
  kit::grid_set_provider(id::preview_grid, static_cast<int>(preview_.size()),
                         [this](int row, int col) -> std::string {
                           // Grid rows are 1-based; a row past the preview gives an empty cell.
                           const auto r = static_cast<std::size_t>(row - 1);
                           return r < preview_.size() ? cell_text(preview_[r], col) : std::string();
                         });
}

void T_IMPORTTARN::pick_meridian_angle() {
  const kit::ScreenRect r = kit::control_screen_rect(id::dms_button);
  // The angle editor opens just below the DMS button: its top is the button's top plus its height.
  edit_dms_angle(id::meridian, r.x, r.y + r.height, id::dialog);
}

void T_IMPORTTARN::start_import() {
  // import_work builds the work that fills imported_ and read_; an empty work starts no run.
  WorkerJob::Work work = import_work(imported_, read_);
  if (work) run_.start(job_, std::move(work));
}

// A cancelled import: nothing is added.
void T_IMPORTTARN::drop_import() {
  imported_ = {};
  read_ = {};
}

// The run ended: its readings go to the model in one call; true when the dialog closes.
bool T_IMPORTTARN::import_done() {
  run_.reset_controls();
  Status imported = std::exchange(read_, {});
  // All readings go to the model in one call; when the model cannot take them, the run counts as
  // failed.
  if (imported.ok() && !data_->add_records_taking(std::exchange(imported_, {}))) {
    imported = Status::failure("not enough memory to add the readings");
  }
  // Cleared again because a failed read leaves its readings behind.
  imported_ = {};
  kit::dialog_select(id::dialog);
  return import_ended(imported);
}

bool T_IMPORTTARN::handler(kit::Message m) {
  // Set by import_done when the run ends; true closes the dialog.
  bool imported = false;
  if (run_.handle(
          m, job_, id::close, [&] { imported = import_done(); }, [this] { drop_import(); })) {
    return imported;
  }
  if (m.type == kit::msg_push_button) {
    switch (m.value(1)) {
      case id::import_all:  // the kit refused a meridian or time zone out of range before this
        read_coordinate_options();
        start_import();
        break;
      case id::close:
        return true;
      case id::file_button:
        choose_tarn_files({});
        break;
      case id::enter_button:
        preview_selected_file();
        break;
      case id::dms_button:
        pick_meridian_angle();
        break;
      default:
        break;
    }
    return false;
  }
  if (m.type == kit::msg_field_changed && m.value(1) == id::auto_meridian &&
      m.value(2) == id::auto_meridian) {
    show_meridian(kit::get_check(id::auto_meridian) == 1);
  }
  return false;
}

}  // namespace trx
