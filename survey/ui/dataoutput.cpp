// The open command and the save-as dialog.
#include "survey/ui/dataoutput.hpp"

#include <filesystem>
#include <utility>
#include <vector>

#include "frame/ui/kp_setting.hpp"
#include "frame/ui/statusbox.hpp"
#include "frame/ui/trxlang.hpp"
#include "kit/dialog.hpp"
#include "kit/kit.hpp"
#include "kit/prompter.hpp"
#include "resources/main/dialogs/dialog108.hpp"
#include "survey/binaryfile.hpp"
#include "survey/datafile.hpp"
#include "survey/textfile.hpp"

namespace trx {
namespace {

namespace ids = save_as_ids;
constexpr int open_filter_text = 9008;
constexpr int text_filter_text = 9007;
constexpr int binary_filter_text = 9042;
// First string id handed to apply_dialog_texts for the translated fields.
constexpr int first_dialog_text = 4001;

// One flag per line of the list, from the list's selection (1-based items).
std::vector<bool> selection_of(int list, std::int32_t lines) {
  // A negative line count gives an empty vector; flag k-1 stands for line k.
  std::vector<bool> flags(static_cast<std::size_t>(std::max(lines, 0)), false);
  // Items outside 1..lines are ignored: with 3 lines and selection 1, 3, 5 the flags are true,
  // false, true.
  for (int item : kit::list_selection(list)) {
    if (item >= 1 && item <= lines) flags[static_cast<std::size_t>(item - 1)] = true;
  }
  return flags;
}

std::size_t count(const std::vector<bool>& flags) {
  std::size_t n = 0;
  for (bool f : flags) n += f ? 1 : 0;
  return n;
}

// Every item starts selected, so a save that leaves the list untouched takes each listed line; a
// line line_at does not return is not listed.
void fill_list(int list, const T_TRXDATA& data, std::int16_t which, std::int32_t lines) {
  kit::list_clear(list);
  for (std::int32_t i = 1; i <= lines; ++i) {
    if (const ST_TRX_LINE* line = data.line_at(which, i)) kit::list_append(list, line_label(*line));
  }
  kit::list_select_all(list, true);
}

}  // namespace

void open_data_files(const std::function<void(const std::string&)>& read) {
  // path is both the starting folder and where choose_file leaves the choice.
  std::string path = last_folder();
  std::vector<std::string> files;
  if (!kit::choose_file(kit::file_open_several, i18n().text_by_id(open_filter_text), path, {},
                        &files))
    return;
  // Files are read in the order returned; an empty callable reads nothing, but the folder is still
  // stored.
  for (const std::string& f : files) {
    if (read) read(f);
  }
  // The folder is taken from the first chosen file, and only when at least one file was chosen.
  if (!files.empty()) (void)kp_setting().put_folder_value(ST_KPSETTING::last_path, files.front());
}

std::string save_file_name(const std::string& chosen, bool binary) {
  // The chosen name is judged by the readers' binary test; only a name that test would read in the
  // other format gets an extension.
  const bool read_as_binary = is_binary_data_file_name(chosen);
  if (!binary && read_as_binary) return chosen + ".TRX";
  if (binary && !read_as_binary) return chosen + ".TRXB";
  return chosen;
}

// job_ takes run_.notify(), so run_ must be constructed first; the class declares run_ before
// job_, which ensures this.
T_SAVEASDLG::T_SAVEASDLG() : run_(ids::dialog, ids::save, 0), job_(run_.notify()) {
  dialog_id = ids::dialog;
}

void T_SAVEASDLG::show(const T_TRXDATA& model, int parent) {
  // init and handler dereference data_, so it is set before show_modal and cleared once the dialog
  // has closed.
  data_ = &model;
  parent_dialog_id = parent;
  (void)show_modal();
  if (run_.cancel(job_)) saved_ = {};  // it closes only while no save runs; to be sure
  data_ = nullptr;
}

void T_SAVEASDLG::init() {
  if (i18n().has_language_dll()) {
    int first = first_dialog_text;
    const int fields[] = {ids::survey_box,        ids::base_box,     ids::output_group,
                          ids::text_radio,        ids::binary_radio, ids::corrd_box,
                          ids::time_format_label, ids::save,         ids::cancel};
    i18n().apply_dialog_texts(ids::dialog, first, fields);
  }
  // A kind without lines starts unchecked and cannot be checked.
  const bool survey = data_->survey_count() > 0, base = data_->base_count() > 0;
  kit::put_check(ids::survey_box, survey ? 1 : 0);
  kit::set_state(ids::survey_box, survey ? kit::state_enabled : kit::state_disabled);
  kit::put_check(ids::base_box, base ? 1 : 0);
  kit::set_state(ids::base_box, base ? kit::state_enabled : kit::state_disabled);
  fill_list(ids::base_list, *data_, LIST_BASE, data_->base_count());
  fill_list(ids::survey_list, *data_, LIST_SURVEY, data_->survey_count());
  enable_lists();
  // The handler acts on boxes, radios and select buttons only through field-changed messages.
  kit::enable_message_type(kit::msg_field_changed, true);
}

void T_SAVEASDLG::enable_lists() const {
  const auto state = [](bool on) { return on ? kit::state_enabled : kit::state_disabled; };
  const bool survey = kit::get_check(ids::survey_box) != 0;
  const bool base = kit::get_check(ids::base_box) != 0;
  for (int id : {ids::survey_list, ids::survey_none, ids::survey_all})
    kit::set_state(id, state(survey));
  for (int id : {ids::base_list, ids::base_none, ids::base_all}) kit::set_state(id, state(base));
  const bool any = data_->survey_count() + data_->base_count() > 0;
  // Save stays greyed while a job runs, so a second save cannot start over the first.
  kit::set_state(ids::save, state(any && !job_.running()));
}

bool T_SAVEASDLG::handler(kit::Message m) {
  // The job runner sees each message first; while a save runs it handles Cancel and the run's end,
  // calling save_ended or drop_save, and the dialog stays open.
  if (run_.handle(
          m, job_, ids::cancel, [this] { save_ended(); }, [this] { drop_save(); })) {
    return false;
  }
  if (m.type == kit::msg_push_button) {
    if (m.value(1) == ids::save) save();
    // Returning true closes the dialog: Cancel does, Save does not.
    return m.value(1) == ids::cancel;
  }
  if (m.type != kit::msg_field_changed) return false;
  switch (m.value(1)) {
    case ids::text_radio:
    case ids::binary_radio: {
      // Radio value 1 is text; the CorrD and time-format options apply only to text saves.
      const int state =
          kit::get_radio(ids::text_radio) == 1 ? kit::state_enabled : kit::state_disabled;
      for (int id :
           {ids::corrd_box, ids::time_format_label, ids::msec_column_radio, ids::msec_after_radio})
        kit::set_state(id, state);
      break;
    }
    case ids::survey_box:
    case ids::base_box:
      enable_lists();
      break;
    case ids::survey_all:
    case ids::base_all:
      kit::list_select_all(m.value(1) == ids::survey_all ? ids::survey_list : ids::base_list, true);
      // Puts the button's own check back to match what it did to the list.
      kit::put_check(m.value(1), 1);
      break;
    case ids::survey_none:
    case ids::base_none:
      kit::list_select_all(m.value(1) == ids::survey_none ? ids::survey_list : ids::base_list,
                           false);
      kit::put_check(m.value(1), 0);
      break;
    default:
      break;
  }
  return false;
}

void T_SAVEASDLG::save() {
  SaveSelection selection;
  selection.survey = kit::get_check(ids::survey_box) != 0;
  selection.base = kit::get_check(ids::base_box) != 0;
  selection.survey_lines = selection_of(ids::survey_list, data_->survey_count());
  selection.base_lines = selection_of(ids::base_list, data_->base_count());
  // Lines of an unchecked kind do not count: survey checked with 2 selected and base unchecked
  // gives 2.
  const std::size_t lines = (selection.survey ? count(selection.survey_lines) : 0) +
                            (selection.base ? count(selection.base_lines) : 0);
  // Nothing to write: no file dialog appears.
  if (lines == 0) return;
  const bool binary = kit::get_radio(ids::text_radio) == 2;
  std::string path = last_folder();
  if (!kit::choose_file(kit::file_save,
                        i18n().text_by_id(binary ? binary_filter_text : text_filter_text), path))
    return;
  // The file dialog asked about the name it confirmed; a name extended here is asked about too.
  const std::string name = save_file_name(path, binary);
  std::error_code ec;
  // A failed existence check leaves exists false and skips the prompt; any answer other than 1
  // stops before writing.
  if (name != path && std::filesystem::exists(name, ec) &&
      kit::message_box(kit::buttons_yes_no, kit::icon_question, 2,
                       name + " already exists.\nDo you want to replace it?", "Save to *.TRX") != 1)
    return;
  TextFileOptions options;
  if (!binary) {
    // Makes dialog 108 the one the following field reads address again after the file dialog.
    kit::dialog_select(ids::dialog);
    // Kept in public members so the choices outlive this save; a binary save leaves options at
    // their defaults.
    corrd_column = kit::get_check(ids::corrd_box) != 0;
    msec_column = kit::get_radio(ids::msec_column_radio) == 1;
    options = {.corrd_column = corrd_column, .msec_column = msec_column};
  }
  // The worker writes from its own copies of the choices; the model stays as it is while the
  // dialog is open.
  run_.start(
      job_, [this, name, selection = std::move(selection), binary, options](WorkerJob::Control& c) {
        // The writers poll go_on and stop once Cancel has asked the worker to stop.
        const SaveGoOn go_on = [&c] { return !c.stop_asked(); };
        // saved_ is written on the worker; the GUI thread reads it only in save_ended or
        // drop_save, after the run.
        saved_ = binary ? write_binary_file(name, *data_, selection, go_on)
                        : write_text_file(name, *data_, selection, options, go_on);
      });
}

// A cancelled save: the worker left no new file and the old one as it was.
void T_SAVEASDLG::drop_save() {
  // Clearing the status means no box is shown for the cancelled run.
  saved_ = {};
  enable_lists();
}

void T_SAVEASDLG::save_ended() {
  // Save becomes pressable again; exchange empties saved_ so the next run starts without an old
  // status.
  enable_lists();
  (void)show_status_box(std::exchange(saved_, {}), "Save to *.TRX");
}

}  // namespace trx
