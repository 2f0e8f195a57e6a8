// Dialog 101: the memory transfer. The setup (connection, port and speed) above the status
// (status text, serial number, memory count), the four buttons below.
#include "resources/main/dialogs/dialog101.hpp"
#include "resources/main/dialogs/dialogs.hpp"
#include "resources/main/dialogs/rangecontrols.hpp"

namespace trx {

namespace {

using kit::Kind;
namespace id = transfer_ids;
// The colour value given to the status text; no other control here sets one.
constexpr int blue = 16711680;

// The setup group: connection (USB or RS232), port and speed.
std::vector<kit::ControlDecl> setup_controls() {
  // Positions count from the group box, which spans all four columns of row 0; RS232 joins the USB
  // radio's group and starts checked, so it is the initial connection. The port list is declared
  // without items, while the speed list carries six rates, fastest first.
  return {
      {.id = id::setup_box,
       .kind = Kind::GroupBox,
       .text = "Setup",
       .row = 0,
       .col = 0,
       .col_span = 4},
      {.id = id::connection_label,
       .kind = Kind::Label,
       .text = "Select comunication",
       .row = 0,
       .col = 0,
       .box = id::setup_box},
      {.id = id::usb_radio,
       .kind = Kind::Radio,
       .text = "USB",
       .row = 0,
       .col = 1,
       .box = id::setup_box},
      {.id = id::rs232_radio,
       .kind = Kind::Radio,
       .text = "RS232",
       .row = 0,
       .col = 2,
       .box = id::setup_box,
       .group = id::usb_radio,
       .check = 1},
      {.id = id::port_label,
       .kind = Kind::Label,
       .text = "COM port",
       .row = 1,
       .col = 0,
       .box = id::setup_box},
      {.id = id::port_list,
       .kind = Kind::DropDown,
       .row = 1,
       .col = 1,
       .col_span = 2,
       .box = id::setup_box,
       .width = 60},
      {.id = id::speed_label,
       .kind = Kind::Label,
       .text = "Comunication Speed",
       .row = 2,
       .col = 0,
       .box = id::setup_box},
      {.id = id::speed_list,
       .kind = Kind::DropDown,
       .row = 2,
       .col = 1,
       .col_span = 2,
       .box = id::setup_box,
       .selection = 1,
       .items = {"19200", "9600", "4800", "2400", "1200", "300"},
       .width = 60},
  };
}

// The status group: status text, serial number and memory count.
std::vector<kit::ControlDecl> status_controls() {
  // Row 1 of the dialog; the status text spans three columns, two lines and width 140 so longer
  // messages fit, and the serial and memory values start as placeholders.
  return {
      {.id = id::status_box,
       .kind = Kind::GroupBox,
       .text = "Status",
       .row = 1,
       .col = 0,
       .col_span = 4},
      {.id = id::status_text,
       .kind = Kind::Label,
       .text = "Ready!",
       .row = 0,
       .col = 0,
       .col_span = 3,
       .box = id::status_box,
       .colour = blue,
       .width = 140,
       .lines = 2},
      {.id = id::serial_label,
       .kind = Kind::Label,
       .text = "Serial Number:",
       .row = 1,
       .col = 0,
       .box = id::status_box},
      {.id = id::serial_value,
       .kind = Kind::Label,
       .text = "----",
       .row = 1,
       .col = 1,
       .box = id::status_box},
      {.id = id::count_label,
       .kind = Kind::Label,
       .text = "Memory:",
       .row = 2,
       .col = 0,
       .box = id::status_box},
      {.id = id::count_value,
       .kind = Kind::Label,
       .text = "----",
       .row = 2,
       .col = 1,
       .box = id::status_box},
  };
}

// The four buttons below.
std::vector<kit::ControlDecl> button_controls() {
  // Row 2, below both groups; Stop and Load start disabled, so only Begin and Cancel can be
  // pressed when the dialog opens.
  return {
      {.id = id::begin, .kind = Kind::PushButton, .text = "&Begin", .row = 2, .col = 0},
      {.id = id::stop,
       .kind = Kind::PushButton,
       .text = "&Stop",
       .row = 2,
       .col = 1,
       .state = kit::state_disabled},
      {.id = id::load,
       .kind = Kind::PushButton,
       .text = "&Load to Mem",
       .row = 2,
       .col = 2,
       .state = kit::state_disabled},
      {.id = id::cancel, .kind = Kind::PushButton, .text = "&Cancel", .row = 2, .col = 3},
  };
}

}  // namespace

// Setup, status and buttons stack in rows 0, 1 and 2 of the dialog.
const kit::DialogDecl& dialog101() {
  // A function-local static: the three lists are built and joined on the first call only, and
  // later calls return the same declaration.
  static const kit::DialogDecl d{
      .id = id::dialog,
      .title = "Comunication",
      .controls = joined({setup_controls(), status_controls(), button_controls()})};
  // The reference stays valid for the rest of the run.
  return d;
}

}  // namespace trx
