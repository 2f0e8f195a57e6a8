// The message box of a failed Status.
#include "frame/ui/statusbox.hpp"

#include "kit/prompter.hpp"

namespace trx {

bool show_status_box(const Status& status, std::string_view title) {
  if (status.ok()) return true;
  kit::message_box(kit::buttons_ok, kit::icon_error, 1, status.message(), title);
  return false;
}

}  // namespace trx
