// The site-location dialog.
#include "app/ui/wmmloc.hpp"

#include <array>

#include "frame/ui/statusbox.hpp"
#include "frame/ui/trxlang.hpp"
#include "kit/dialog.hpp"
#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "platform/program_dir.hpp"
#include "resources/main/dialogs/dialog110.hpp"

namespace trx {

namespace ids = wmmloc_ids;

namespace {

// Each area name from the list maps to the file <name>.trxloc in this folder, and init builds that
// list from the same folder.
std::string location_folder() { return program_dir() + "Location/"; }

}  // namespace

T_WMMLOCDLG::T_WMMLOCDLG() { dialog_id = ids::dialog; }

bool T_WMMLOCDLG::show(int parent, int x, int y) {
  // site_chosen is reset on each showing, so a showing that ends without OK returns false even
  // after an earlier OK; the site_ fields keep the values of the last OK.
  dialog_id = ids::dialog;
  parent_dialog_id = parent;
  site_chosen = false;
  // Without field-changed messages, choosing an area, section or place would not reach handler,
  // and the lists below it would not follow.
  kit::enable_message_type(kit::msg_field_changed, true);
  (void)show_modal(x, y);
  return site_chosen;
}

void T_WMMLOCDLG::init() {
  if (i18n().has_language_dll()) {
    static constexpr std::array fields{
        ids::area_label, ids::longitude_label, ids::latitude_label, ids::elevation_label,
        ids::ok,         ids::cancel,          ids::warning_label};
    int first = 5151;
    i18n().apply_dialog_texts(ids::dialog, first, fields);
  }
  // The lists and the parsed file are cleared first, so a dialog shown again never keeps an
  // earlier showing's lists; with no area files, all three lists stay empty.
  areas_ = list_location_areas(location_folder());
  file_ = {};
  places_ = nullptr;
  kit::list_clear(ids::area_list);
  kit::list_clear(ids::section_list);
  kit::list_clear(ids::place_list);
  if (areas_.empty()) return;
  for (const auto& area : areas_) kit::list_append(ids::area_list, area);
  // The lists are 1-based, so item 1 is the first area; opening it fills its first section and
  // first place, which puts that place's coordinates into the fields.
  kit::list_select(ids::area_list, 1);
  open_area();
}

void T_WMMLOCDLG::open_area() {
  kit::list_clear(ids::section_list);
  kit::list_clear(ids::place_list);
  file_ = {};
  // places_ points into file_, so it is cleared whenever file_ is replaced.
  places_ = nullptr;
  const int item = kit::list_index(ids::area_list);
  // With no selection (index 0) or an index past the areas, the lists below stay empty.
  if (item < 1 || item > static_cast<int>(areas_.size())) return;
  const std::string path =
      location_folder() + areas_[static_cast<std::size_t>(item - 1)] + ".trxloc";
  if (!show_status_box(read_location_file(path, file_))) return;
  for (const auto& section : file_.sections) kit::list_append(ids::section_list, section.name);
  if (file_.sections.empty()) return;
  kit::list_select(ids::section_list, 1);
  load_section();
}

void T_WMMLOCDLG::load_section() {
  kit::list_clear(ids::place_list);
  const int item = kit::list_index(ids::section_list);
  // A null or empty place list leaves the coordinate fields as they were.
  places_ = item >= 1 ? file_.places_of(kit::list_item_text(ids::section_list, item)) : nullptr;
  if (places_ == nullptr || places_->empty()) return;
  for (const auto& place : *places_) kit::list_append(ids::place_list, place.name);
  kit::list_select(ids::place_list, 1);
  show_place(1);
}

void T_WMMLOCDLG::show_place(int item) {
  if (places_ == nullptr || item < 1 || item > static_cast<int>(places_->size())) return;
  const LocationPlace& p = (*places_)[static_cast<std::size_t>(item - 1)];
  kit::put_real(ids::longitude_field, p.longitude);
  kit::put_real(ids::latitude_field, p.latitude);
  kit::put_real(ids::elevation_field, p.elevation);
}

bool T_WMMLOCDLG::handler(kit::Message m) {
  if (m.type == kit::msg_push_button) {
    if (m.value(1) == ids::ok) {
      // OK reads the fields as they stand, so coordinates typed over a picked place are what is
      // handed back.
      site_longitude = static_cast<float>(kit::get_real(ids::longitude_field));
      site_latitude = static_cast<float>(kit::get_real(ids::latitude_field));
      site_elevation = static_cast<float>(kit::get_real(ids::elevation_field));
      site_chosen = true;
      return true;
    }
    return m.value(1) == ids::cancel;
  }
  if (m.type != kit::msg_field_changed || m.value(1) != m.value(2)) return false;
  if (m.value(1) == ids::area_list) open_area();
  if (m.value(1) == ids::section_list) load_section();
  // A new place only rewrites the three fields; a new area or section also refills the lists below
  // it.
  if (m.value(1) == ids::place_list) show_place(kit::list_index(ids::place_list));
  return false;
}

}  // namespace trx
