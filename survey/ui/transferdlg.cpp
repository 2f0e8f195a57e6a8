// The memory transfer dialog and its worker thread.
#include "survey/ui/transferdlg.hpp"

#include <array>
#include <chrono>
#include <string_view>
#include <system_error>
#include <utility>

#include "frame/freeform.hpp"
#include "frame/ui/statusbox.hpp"
#include "frame/ui/trxlang.hpp"
#include "frame/util.hpp"
#include "kit/dialog.hpp"
#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "platform/program_dir.hpp"
#include "survey/ui/serial_port.hpp"
#include "resources/main/dialogs/dialog101.hpp"
#include "survey/datafile.hpp"

namespace trx {
namespace {

namespace id = transfer_ids;

// String ids.
constexpr int text_title = 1001;  // title, then the texts of translated_fields
// Asked in load() only when the serial just transferred equals the serial of the last load, so the
// user confirms loading the same instrument's memory again.
constexpr int text_reload_question = 1014;
constexpr int text_confirm = 9004;
constexpr int text_reading = 9009;
constexpr int text_opened = 9010;
constexpr int text_waiting = 9011;
// finish() adds the result code to this id, so result code 2 picks text 9014; the result texts
// must stay consecutive in the language file, in the order of TransferResult.
constexpr int text_first_result = 9012;  // + result code
constexpr int text_error_title = 9021;

// The dialog texts are taken in order from text_title on: first the title, then one for each field
// listed here, so reordering this array would swap captions.
constexpr std::array<int, 12> translated_fields = {id::setup_box,    id::connection_label,
                                                   id::port_label,   id::speed_label,
                                                   id::status_box,   id::status_text,
                                                   id::serial_label, id::count_label,
                                                   id::begin,        id::stop,
                                                   id::load,         id::cancel};

// Messages of the worker to the dialog's window.
constexpr int msg_status = kit::msg_first_free;          // 1 text id, 2 number or -1
// All worker messages are at or above kit::msg_first_free, which is how handler() tells them from
// the kit's own messages.
constexpr int msg_identified = kit::msg_first_free + 1;  // 1 serial, 2 count
constexpr int msg_finished = kit::msg_first_free + 2;    // 1 result code

// Limits line progress to about ten status updates a second, however fast lines arrive.
constexpr auto progress_interval = std::chrono::milliseconds(100);

// Looks the text up in the current language.
std::string text_of(int text_id) { return i18n().text_by_id(text_id); }

// Turns the run's events into messages; line progress at most once per progress_interval.
class PostedEvents final : public TransferEvents {
public:
  // -1 as the number tells worker_message() to show the text with no number after it.
  void port_opened() override { kit::post_kit_message(msg_status, id::dialog, text_opened, -1); }
  void waiting(int attempt) override {
    kit::post_kit_message(msg_status, id::dialog, text_waiting, attempt);
  }
  void identified(const Identification& i) override {
    kit::post_kit_message(msg_identified, id::dialog, i.serial, i.count);
  }
  // Called on the worker thread; last_ is only touched there, so it needs no synchronisation.
  void reading(std::int32_t line) override {
    const auto now = std::chrono::steady_clock::now();
    if (line != 1 && now - last_ < progress_interval) return;
    last_ = now;
    kit::post_kit_message(msg_status, id::dialog, text_reading, line);
  }

private:
  std::chrono::steady_clock::time_point last_{};
};

// The text of the item selected in list `list`.
std::string chosen_item(int list) { return kit::list_item_text(list, kit::list_index(list)); }

// The serial as the dialog shows it: "(I4)", left-adjusted.
std::string serial_text(std::int32_t serial) {
  std::string text = int_to_text(serial, "(I4)");
  // Removes the leading blanks of the padded number; an all-blank text gives npos and is erased
  // whole.
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

// Begin and Cancel are off while a transfer runs and Stop is on only then; Load is set separately
// by begin() and finish().
void set_running_buttons(bool running) {
  kit::set_state(id::begin, running ? kit::state_disabled : kit::state_enabled);
  kit::set_state(id::cancel, running ? kit::state_disabled : kit::state_enabled);
  kit::set_state(id::stop, running ? kit::state_enabled : kit::state_disabled);
}

}  // namespace

T_TRANSFERDLG::T_TRANSFERDLG() { dialog_id = id::dialog; }

T_TRANSFERDLG::~T_TRANSFERDLG() {
  // The dialog never closes while a transfer runs; this only guards the end of the program.
  if (worker_.joinable()) {
    stop_ = true;
    worker_.join();
  }
}

void T_TRANSFERDLG::show(T_TRXDATA& data) {
  data_ = &data;
  // The field-changed state is saved and restored so the radio-button handling in handler() is on
  // only while this dialog is shown.
  const bool field_changes = kit::message_type_enabled(kit::msg_field_changed);
  kit::enable_message_type(kit::msg_field_changed, true);
  show_modal();
  kit::enable_message_type(kit::msg_field_changed, field_changes);
  // Cleared so load() never uses a model from an earlier show().
  data_ = nullptr;
}

void T_TRANSFERDLG::init() {
  if (i18n().has_language_dll()) {
    int first = text_title;
    i18n().apply_dialog_texts(id::dialog, first, translated_fields);
  }
  kit::list_clear(id::port_list);
  // Only ports that opened during the probe are listed, named like "COM3".
  for (const int n : available_com_ports()) kit::list_append(id::port_list, "COM" + int_to_text(n));
  // With no port found the list stays empty and nothing is selected.
  if (kit::list_count(id::port_list) > 0) kit::list_select(id::port_list, 1);
  // Load stays off until a transfer ends as ok or cancelled.
  kit::set_state(id::load, kit::state_disabled);
}

bool T_TRANSFERDLG::handler(kit::Message m) {
  if (m.type >= kit::msg_first_free) {
    worker_message(m);
    // Returning false keeps the dialog open; true closes it.
    return false;
  }
  if (m.type == kit::msg_field_changed) {
    const int field = m.value(1);
    if (field == id::usb_radio || field == id::rs232_radio) {
      // Radio value 1 is USB and 2 is RS-232; the port and speed controls are shown only for
      // RS-232.
      kit::put_radio(id::usb_radio, field == id::usb_radio ? 1 : 2);
      show_port_controls(field == id::rs232_radio);
    }
    return false;
  }
  if (m.type != kit::msg_push_button) return false;
  switch (m.value(1)) {
    case id::begin:
      if (!running()) begin();
      return false;
    case id::stop:
      if (running()) stop_ = true;
      return false;
    case id::load:
      return !running() && load();
    case id::cancel:
      return !running();  // also Esc and the close button: refused while the worker runs
    default:
      return false;
  }
}

void T_TRANSFERDLG::show_port_controls(bool shown) {
  const int state = shown ? kit::state_enabled : kit::state_hidden;
  for (const int c : {id::port_label, id::speed_label, id::port_list, id::speed_list}) {
    kit::set_state(c, state);
  }
}

void T_TRANSFERDLG::begin() {
  TransferSettings settings;
  // Saved per transfer because load() reads a dump only after an RS-232 transfer.
  usb_ = kit::get_radio(id::usb_radio) == 1;
  settings.usb = usb_;
  settings.port_text = chosen_item(id::port_list);
  // Starts at 0 before read_free fills it from the chosen speed text; the status of that read is
  // discarded.
  settings.speed = 0;
  (void)read_free(chosen_item(id::speed_list), {&settings.speed});
  dump_path_ = usb_ ? std::string() : writable_data_dir() + std::string(transfer_dump_name);

  // The flags are reset before the thread exists, so the worker never sees a stale stop request or
  // an old outcome.
  set_running_buttons(true);
  kit::set_state(id::load, kit::state_disabled);
  stop_ = false;
  outcome_ = {};
  try {
    worker_ =
        std::thread([this, settings = std::move(settings), path = dump_path_, timing = timing] {
          DumpFile dump(path);
          PostedEvents events;
          TransferRun run(settings, open_com_port, dump, events, timing);
          // outcome_ is written before the finished message is posted, and the dialog joins the
          // thread before reading it.
          outcome_ = run.run(stop_);
          kit::post_kit_message(msg_finished, id::dialog, static_cast<int>(outcome_.result));
        });
  } catch (const std::system_error& e) {
    outcome_.detail = Status::failure(std::string("no worker thread: ") + e.what());
    finish(TransferResult::comm_error);
  }
}

void T_TRANSFERDLG::worker_message(const kit::Message& m) {
  switch (m.type) {
    case msg_status: {
      std::string text = text_of(m.value(1));
      // Value 2 is the number shown after the text, e.g. attempt 3 of waiting gives the waiting
      // text followed by "3"; -1 shows the text alone.
      if (m.value(2) >= 0) text += int_to_text(m.value(2));
      kit::put_text(id::status_text, text);
      break;
    }
    case msg_identified:
      kit::put_text(id::serial_value, serial_text(m.value(1)));
      kit::put_text(id::count_value, int_to_text(m.value(2)));
      break;
    case msg_finished:
      // Joining first makes the worker's outcome_ visible; the joinable check guards against a
      // second finished message.
      if (worker_.joinable()) worker_.join();
      finish(static_cast<TransferResult>(m.value(1)));
      break;
    default:
      break;
  }
}

void T_TRANSFERDLG::finish(TransferResult result) {
  std::string text = text_of(text_first_result + static_cast<int>(result)) + " !";
  if (!outcome_.detail.ok()) text += "\n" + outcome_.detail.message();
  kit::put_text(id::status_text, text);
  // A run without a serial keeps the earlier one.
  if (outcome_.serial) latest_serial_ = *outcome_.serial;
  // A cancelled transfer still leaves a dump that can be loaded.
  const bool loadable = result == TransferResult::ok || result == TransferResult::cancelled;
  kit::set_state(id::load, loadable ? kit::state_enabled : kit::state_disabled);
  stop_ = false;
  set_running_buttons(false);
}

bool T_TRANSFERDLG::load() {
  // Before any transfer latest is -1 and loaded is 0, so no question is asked; after loading
  // serial 57, loading 57 again asks first.
  if (latest_serial_ == loaded_serial_) {
    const int yes = kit::message_box(kit::buttons_yes_no, kit::icon_question, 2,
                                     text_of(text_reload_question), text_of(text_confirm));
    if (yes != 1) return false;
  }
  // A USB transfer writes no dump, so only the serial is recorded; a failed read shows a message
  // box and keeps the dialog open.
  if (!usb_ && data_ != nullptr) {
    const Status read = read_data_file(dump_path_, *data_);
    if (!show_status_box(read, text_of(text_error_title))) return false;
  }
  // Recorded only after a successful load, so a refused or failed load asks again next time.
  loaded_serial_ = latest_serial_;
  return true;
}

}  // namespace trx
