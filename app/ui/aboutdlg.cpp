// The About box.
#include "app/ui/aboutdlg.hpp"

#include "app/ui/appenv.hpp"
#include "frame/format.hpp"
#include "kit/dialog.hpp"
#include "kit/message.hpp"
#include "resources/main/artwork/artwork.hpp"
#include "resources/main/dialogs/dialog100.hpp"
#include "trx_version.hpp"

namespace trx {

namespace ids = about_ids;

std::string about_version_text(const ProgramVersion& v) {
  return format_values("(i0,'.',i0,'.',i0,'.',i0,'.1027')", {v.major, v.minor, v.patch, v.tweak});
}

T_ABOUTDLG::T_ABOUTDLG()
    : build_year(build_info::build_year),
      build_month(build_info::build_month),
      build_day(build_info::build_day),
      home_base(TRX_ABOUT_HOME_URL),
      support_base(TRX_ABOUT_SUPPORT_URL) {
  dialog_id = ids::dialog;
}

std::string T_ABOUTDLG::link_address(int link_id) const {
  // Both links carry the same product and version query; they differ only in the base address and
  // the parameter name before it.
  const std::string query = "TRX-Flux&v=" + about_version_text(version);
  if (link_id == ids::home_link) return home_base + "?from=" + query;
  if (link_id == ids::support_link) return support_base + "?f=" + query;
  return {};
}

void T_ABOUTDLG::show(int parent) {
  parent_dialog_id = parent;
  (void)show_modal();
}

void T_ABOUTDLG::init() {
  kit::put_text(ids::version_label, "TRX-Flux ver " + about_version_text(version));
  // The year is zero-padded to four digits and the month and day to two, joined by commas.
  kit::put_text(ids::build_label, "Build : " + format_values("(i4.4,',',i2.2,',',i2.2)",
                                                             {build_year, build_month, build_day}));
  kit::put_text(ids::maker_label, app_text(9001));
  // The title is replaced only when a language library is loaded; without one, the dialog keeps
  // its own title.
  if (app_has_language_library()) kit::set_dialog_title(app_text(2002));
  kit::put_bitmap(ids::picture, about_picture());
  kit::put_bitmap(ids::title_icon, about_icon(3));
  kit::put_bitmap(ids::link_icon, about_icon(4));
  // A hidden link cannot be pushed, and handler also checks the base, so an empty address is never
  // opened.
  if (home_base.empty()) kit::set_state(ids::home_link, kit::state_hidden);
  if (support_base.empty()) kit::set_state(ids::support_link, kit::state_hidden);
}

bool T_ABOUTDLG::handler(kit::Message m) {
  if (m.type != kit::msg_push_button) return false;
  const int id = m.value(1);
  // Only the two OK ids return true; a link press returns false after its page is opened.
  if (id == ids::ok_press || id == ids::ok) return true;
  if ((id == ids::home_link && !home_base.empty()) ||
      (id == ids::support_link && !support_base.empty())) {
    std::string error;
    (void)(opener != nullptr ? *opener : system_url_opener()).open_url(link_address(id), &error);
  }
  return false;
}

}  // namespace trx
