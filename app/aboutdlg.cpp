// The About box.
#include "app/aboutdlg.hpp"

#include "app/appenv.hpp"
#include "frame/format.hpp"
#include "kit/dialog.hpp"
#include "kit/message.hpp"
#include "resources/main/artwork/artwork.hpp"
#include "trx_version.hpp"

namespace trx {

// Joins the four version numbers with dots and adds a fixed last part. The dialog text and the
// link query both use it, so they always show the same version.
std::string about_version_text(const ProgramVersion& v) {
  return format_values("(i0,'.',i0,'.',i0,'.',i0,'.1027')", {v.major, v.minor, v.patch, v.tweak});
}

// The build date comes from compile-time build_info constants and the two link bases come from
// macros. An empty base hides its button in show.
T_ABOUTDLG::T_ABOUTDLG()
    : build_year(build_info::build_year),
      build_month(build_info::build_month),
      build_day(build_info::build_day),
      home_base(TRX_ABOUT_HOME_URL),
      support_base(TRX_ABOUT_SUPPORT_URL) {}

// Only ids 9975 and 9976 give an address: the matching base plus a query that carries the version
// text. The two links use different parameter names. Any other id gives an empty string.
std::string T_ABOUTDLG::link_address(int link_id) const {
  const std::string query = "TRX-Flux&v=" + about_version_text(version);
  if (link_id == 9975) return home_base + "?from=" + query;
  if (link_id == 9976) return support_base + "?f=" + query;
  return {};
}

void T_ABOUTDLG::show(int parent) {
  kit::DialogRun run;
  run.id = 100;
  run.parent_id = parent;
  run.init = [&] {
    kit::put_text(1, "TRX-Flux ver " + about_version_text(version));
    kit::put_text(9, "Build : " + format_values("(i4.4,',',i2.2,',',i2.2)",
                                                {build_year, build_month, build_day}));
    kit::put_text(10, app_text(9001));
    // app_has_language_library always returns false, so this replacement never happens and the
    // dialog keeps its own title.
    if (app_has_language_library()) kit::set_dialog_title(app_text(2002));
    kit::put_bitmap(1001, about_picture());
    kit::put_bitmap(1003, about_icon(3));
    kit::put_bitmap(1004, about_icon(4));
    // A link whose base is empty is hidden here. The handler checks the same emptiness, so a
    // hidden link never opens anything.
    if (home_base.empty()) kit::set_state(9975, kit::state_hidden);
    if (support_base.empty()) kit::set_state(9976, kit::state_hidden);
  };
  run.handler = [&](const kit::Message& m) {
    if (m.type != kit::msg_push_button) return false;
    const int id = m.value(1);
    // Only buttons 1 and 2 make the handler return true. A link button returns false after its
    // open attempt.
    if (id == 1 || id == 2) return true;
    if ((id == 9975 && !home_base.empty()) || (id == 9976 && !support_base.empty())) {
      // The injected opener is used when one is set, otherwise the system one. The result and the
      // error text are discarded, so a failed open shows nothing.
      std::string error;
      (void)(opener != nullptr ? *opener : system_url_opener()).open_url(link_address(id), &error);
    }
    return false;
  };
  kit::run_dialog(run);
}

}  // namespace trx
