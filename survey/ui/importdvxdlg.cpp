// The DVX import dialog over DvxImport.
#include "survey/ui/importdvxdlg.hpp"

#include <array>
#include <cstdint>
#include <utility>

#include "frame/ui/kp_setting.hpp"
#include "frame/ui/statusbox.hpp"
#include "frame/ui/trxlang.hpp"
#include "frame/util.hpp"
#include "kit/dialog.hpp"
#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "resources/main/dialogs/dialog114.hpp"
#include "survey/dvximport.hpp"

namespace trx {
namespace {

namespace id = dvx_import_ids;

// text_of resolves these ids against the language texts; text_title is the first of a consecutive
// run that apply_dialog_texts walks, so the texts after it must keep the order of
// translated_fields.
constexpr int text_title = 3100;  // title, then the texts of translated_fields
constexpr int text_no_file = 9028;
constexpr int text_in_folder = 9029;
constexpr int text_to_import = 9030;
constexpr int text_progress = 9031;
constexpr int text_not_imported = 3105;
constexpr int text_error_title = 9021;

// The order of these controls must match the order of their texts after text_title.
constexpr std::array<int, 4> translated_fields = {id::browse, id::line_label, id::import,
                                                  id::cancel};

std::string text_of(int text_id) { return i18n().text_by_id(text_id); }

// A file name as the lists show it: without its extension ".fpc".
std::string shown_name(const std::string& name) {
  // Cuts the last four characters whatever they are, so "A01.fpc" shows as "A01" and a name of
  // four characters or fewer shows as an empty string.
  return name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
}

// counted(3, text_in_folder) gives "3 " followed by that translated text.
std::string counted(std::size_t n, int text_id) {
  return std::to_string(n) + " " + text_of(text_id);
}

// "j / m imported , e error(s) !" for j files imported of m, e failed so far.
void show_progress(std::int32_t imported, std::int32_t listed, std::int32_t errors) {
  // replace_first fills the first "%s" left each time, so the three numbers land in the order
  // imported, listed, errors.
  std::string text = text_of(text_progress);
  for (const std::int32_t n : {imported, listed, errors})
    text = replace_first(text, "%s", int_to_text(n));
  kit::put_text(id::status, text);
}

}  // namespace

// job_ is built from run_.notify(), so run_ must be initialised first; the header declares run_
// before job_ for that reason.
T_IMPORTDVXDLG::T_IMPORTDVXDLG()
    : run_(
          id::dialog, id::import, 0,
          {id::browse, id::add_one, id::add_all, id::remove_one, id::remove_all, id::enter_button}),
      job_(run_.notify()) {
  dialog_id = id::dialog;
}

void T_IMPORTDVXDLG::show(T_TRXDATA& data) {
  data_ = &data;
  dialog_id = id::dialog;
  // The handler needs field-changed messages to track which list was touched last; the previous
  // setting is restored once the dialog is closed.
  const bool field_changes = kit::message_type_enabled(kit::msg_field_changed);
  kit::enable_message_type(kit::msg_field_changed, true);
  show_modal();
  if (run_.cancel(job_)) drop_import();  // it closes only while no import runs; to be sure
  kit::enable_message_type(kit::msg_field_changed, field_changes);
  // The name lists and the model pointer live only for one opening; dvx_folder_ is kept so the
  // next browse starts there.
  folder_names_.clear();
  import_names_.clear();
  data_ = nullptr;
}

void T_IMPORTDVXDLG::init() {
  if (i18n().has_language_dll()) {
    int first = text_title;
    i18n().apply_dialog_texts(id::dialog, first, translated_fields);
  }
  // With no survey line in the model the line box is left as it is; otherwise it lists every line
  // number and selects the first (items are 1-based).
  if (data_->survey_count() > 0) {
    kit::list_clear(id::line_box);
    for (const auto& line : data_->survey_lines())
      kit::list_append(id::line_box, int_to_text(line->line_number));
    kit::list_select(id::line_box, 1);
  }
  kit::put_text(id::folder_count, text_of(text_in_folder));
  kit::put_text(id::import_count, text_of(text_to_import));
  kit::put_text(id::status, "");
  folder_names_.clear();
  import_names_.clear();
  // Enter moves nothing until a list reports a change.
  last_changed_list_ = 0;
}

void T_IMPORTDVXDLG::browse() {
  // The first browse starts in last_folder(); later ones start in the folder chosen last. A
  // cancelled choice changes nothing.
  std::string folder = dvx_folder_.empty() ? last_folder() : dvx_folder_;
  if (!kit::choose_folder(folder)) return;
  dvx_folder_ = folder;
  kit::list_clear(id::folder_list);
  kit::list_clear(id::import_list);
  folder_names_.clear();
  import_names_.clear();
  kit::put_text(id::import_count, counted(0, text_to_import));
  for (const int button : {id::remove_one, id::remove_all, id::import})
    kit::set_state(button, kit::state_disabled);
  kit::put_text(id::folder_field, folder);
  // folder_names_ holds the real names in list order, so list item n is folder_names_[n - 1].
  folder_names_ = list_fpc_files(folder);
  const bool any = !folder_names_.empty();
  if (any) {
    kit::put_text(id::folder_count, counted(folder_names_.size(), text_in_folder));
    for (const std::string& name : folder_names_)
      kit::list_append(id::folder_list, shown_name(name));
  } else {
    // The placeholder is a list item with no name behind it, so move_selected rejects it through
    // its bounds check.
    kit::list_append(id::folder_list, text_of(text_no_file));
  }
  for (const int button : {id::add_one, id::add_all})
    kit::set_state(button, any ? kit::state_enabled : kit::state_disabled);
}

void T_IMPORTDVXDLG::move_selected(bool to_import) {
  const int from = to_import ? id::folder_list : id::import_list;
  const int to = to_import ? id::import_list : id::folder_list;
  std::vector<std::string>& source = to_import ? folder_names_ : import_names_;
  std::vector<std::string>& target = to_import ? import_names_ : folder_names_;
  const int item = kit::list_index(from);
  // Item 0 (no selection) or an item past the names, such as the placeholder, moves nothing.
  if (item < 1 || item > static_cast<int>(source.size())) return;
  // The name is moved out before erase, while the iterator is still valid; moving item 2 of A, B,
  // C appends B to the other list and leaves A, C.
  const auto at = source.begin() + (item - 1);
  kit::list_delete_item(from, item);
  kit::list_append(to, shown_name(*at));
  target.push_back(std::move(*at));
  source.erase(at);
  refresh_dvx_counts();
}

void T_IMPORTDVXDLG::move_all(bool to_import) {
  const int from = to_import ? id::folder_list : id::import_list;
  const int to = to_import ? id::import_list : id::folder_list;
  std::vector<std::string>& source = to_import ? folder_names_ : import_names_;
  std::vector<std::string>& target = to_import ? import_names_ : folder_names_;
  // An empty source list is not cleared, so a "no file" placeholder stays shown.
  if (!source.empty()) kit::list_clear(from);
  for (std::string& name : source) {
    kit::list_append(to, shown_name(name));
    // Appending keeps the source order at the end of the target, and the import list's order is
    // the order of the stations.
    target.push_back(std::move(name));
  }
  source.clear();
  refresh_dvx_counts();
}

void T_IMPORTDVXDLG::refresh_dvx_counts() {
  const std::size_t a = folder_names_.size();
  kit::put_text(id::folder_count, counted(a, text_in_folder));
  for (const int button : {id::add_one, id::add_all})
    kit::set_state(button, a >= 1 ? kit::state_enabled : kit::state_disabled);
  const std::size_t b = import_names_.size();
  kit::put_text(id::import_count, counted(b, text_to_import));
  // Import is enabled only while at least one file is listed for import.
  for (const int button : {id::remove_one, id::remove_all, id::import})
    kit::set_state(button, b >= 1 ? kit::state_enabled : kit::state_disabled);
}

// Starts the import of the listed files on the worker, which reads its own copies of the
// folder and the names.
void T_IMPORTDVXDLG::import_dvx_files() {
  // A line number that does not parse, or lies outside plus or minus dvx_line_limit, is refused
  // and no run starts.
  if (!parse_dvx_line_number(kit::get_text(id::line_box), line_)) {
    kit::refuse_whole_number(id::line_box, -dvx_line_limit, dvx_line_limit);
    return;
  }
  // Saved so that drop_import can put the status back after a cancel.
  status_before_ = kit::get_text(id::status);
  files_done_ = 0;
  files_imported_ = 0;
  const auto listed = static_cast<std::int32_t>(import_names_.size());
  // The worker gets its own copies of folder, names and line, so the lists may change on the GUI
  // thread without touching the run; readings_, result_ and read_ are left to the worker until the
  // run has ended.
  run_.start(job_, [this, folder = dvx_folder_, names = import_names_, line = line_,
                    listed](WorkerJob::Control& c) {
    read_ = DvxImport::read(folder, names, line, readings_, result_,
                            [this, &c, listed](const DvxImportResult& r) {
                              files_imported_ = r.imported;
                              files_done_ = r.listed;
                              return c.report(r.listed, listed);
                            });
  });
}

// A cancelled import: nothing is added and the status shows what it showed before.
void T_IMPORTDVXDLG::drop_import() {
  readings_ = {};
  result_ = {};
  read_ = {};
  kit::put_text(id::status, status_before_);
}

// The run ended: the readings go to the model in one call, the status shows the result, and
// the files that were not imported are named in one box.
void T_IMPORTDVXDLG::import_ended() {
  // std::exchange takes each result and leaves its member empty for the next run; the readings are
  // handed to the model only when the read succeeded.
  DvxImportResult result = std::exchange(result_, {});
  Status run = std::exchange(read_, {});
  if (run.ok()) run = DvxImport::add(line_, std::exchange(readings_, {}), *data_, result);
  kit::dialog_select(id::dialog);
  show_progress(result.imported, static_cast<std::int32_t>(import_names_.size()),
                result.error_count());
  // Import stays greyed after a run until a file is moved again through refresh_dvx_counts or a
  // new folder is listed.
  kit::set_state(id::import, kit::state_disabled);
  // A failed read or add is shown alone; the per-file errors are then not listed.
  if (!run.ok()) {
    show_status_box(run, text_of(text_error_title));
    return;
  }
  if (result.errors.empty()) return;
  std::string text = text_of(text_not_imported);
  for (const Status& e : result.errors) text += "\n" + e.message();
  kit::message_box(kit::buttons_ok, kit::icon_exclamation, 1, text, text_of(text_error_title));
}

void T_IMPORTDVXDLG::enter_pressed() {
  if (last_changed_list_ == id::folder_list) move_selected(true);
  if (last_changed_list_ == id::import_list) move_selected(false);
}

bool T_IMPORTDVXDLG::handler(kit::Message m) {
  const auto progressed = [this] {
    // The errors so far are the files done minus those imported: 5 done with 4 imported shows 1
    // error.
    const std::int32_t done = files_done_, imported = files_imported_;
    show_progress(imported, static_cast<std::int32_t>(import_names_.size()), done - imported);
  };
  // Run messages go to run_ first; while a run is going, "&Cancel" stops it instead of closing,
  // and the dialog stays open.
  if (run_.handle(
          m, job_, id::cancel, [this] { import_ended(); }, [this] { drop_import(); }, progressed)) {
    return false;
  }
  if (m.type == kit::msg_field_changed) {
    // Only a change whose two values name the same control is recorded as the last changed list.
    if (m.value(1) == m.value(2)) last_changed_list_ = m.value(1);
    return false;
  }
  if (m.type != kit::msg_push_button) return false;
  switch (m.value(1)) {
    case id::browse:
      browse();
      break;
    case id::add_one:
      move_selected(true);
      break;
    case id::add_all:
      move_all(true);
      break;
    case id::remove_one:
      move_selected(false);
      break;
    case id::remove_all:
      move_all(false);
      break;
    case id::enter_button:
      enter_pressed();
      break;
    case id::import:
      import_dvx_files();
      break;
    case id::cancel:
      // Returning true closes the dialog; run_.handle has already taken this button while a run is
      // going.
      return true;
    default:
      break;
  }
  return false;
}

}  // namespace trx
