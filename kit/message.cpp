// The message queue and the filter of modal dialogs.
#include "kit/message.hpp"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <vector>

#include "kit/detail/widget_messages.hpp"

namespace kit {
namespace {

// A queued message; `when_enabled` marks a button-up or move message posted while its type was
// switched off, which is delivered only if the type is on by the time it is taken.
struct Queued {
  Message m;
  bool when_enabled = false;
};

std::mutex queue_mutex;
std::deque<Queued> queue;
std::atomic<bool> enabled_5{false}, enabled_6{false}, enabled_10{false}, enabled_16{false};
std::vector<int> modal_stack;  // GUI thread only

std::atomic<bool>* enabled_flag(int type) {
  switch (type) {
    case msg_mouse_up:
      return &enabled_5;
    case msg_mouse_move:
      return &enabled_6;
    case msg_field_changed:
      return &enabled_10;
    case msg_double_click:
      return &enabled_16;
    default:
      return nullptr;
  }
}

void wake_gui() {
  if (auto* app = QCoreApplication::instance()) {
    if (auto* d = QAbstractEventDispatcher::instance(app->thread())) d->wakeUp();
  }
}

// Messages that wait for their own loop rather than being dropped while another dialog is modal.
bool waits_for_its_loop(const Message& m) {
  return m.type == msg_expose || m.type == msg_resize || m.type == msg_close_request ||
         m.type >= msg_first_free;
}

void enqueue(const Queued& q) {
  {
    std::lock_guard lock(queue_mutex);
    queue.push_back(q);
  }
  wake_gui();
}

// Takes the first message the current loop may have; drops input of other windows before it.
bool take(Message& out) {
  std::lock_guard lock(queue_mutex);
  const int top = modal_stack.empty() ? -1 : modal_stack.back();
  for (auto it = queue.begin(); it != queue.end();) {
    if (it->when_enabled && !message_type_enabled(it->m.type)) {
      it = queue.erase(it);
      continue;
    }
    if (top < 0 || it->m.rec[0] == top) {
      out = it->m;
      queue.erase(it);
      return true;
    }
    if (waits_for_its_loop(it->m)) {
      ++it;
    } else {
      it = queue.erase(it);
    }
  }
  return false;
}

// The longest the loop hands out queued messages without reading the window system's events:
// however full the queue stays, keys, clicks and repaints come in at least this often. Only a
// queue that stays full that long is interrupted, so that the messages one action posts are
// normally all handled before the next event is read.
constexpr auto input_interval = std::chrono::milliseconds(100);
std::chrono::steady_clock::time_point events_read{};  // GUI thread only

void read_events(QEventLoop::ProcessEventsFlags flags) {
  QCoreApplication::processEvents(flags);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  events_read = std::chrono::steady_clock::now();
}

}  // namespace

void post_kit_message(int type, const Record& rec) { enqueue(Queued{Message{type, rec}, false}); }

Message next_kit_message() {
  Message m;
  const bool have_app = QCoreApplication::instance() != nullptr;
  if (have_app && std::chrono::steady_clock::now() - events_read >= input_interval)
    read_events(QEventLoop::AllEvents);
  for (;;) {
    if (take(m)) return m;
    if (!have_app) {
      // Without the kit nothing can arrive but posted messages: wait for them.
      QThread::msleep(1);
      continue;
    }
    read_events(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}

bool poll_kit_message(Message& out) {
  if (QCoreApplication::instance() != nullptr)
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  return take(out);
}

void enable_message_type(int type, bool on) {
  if (auto* f = enabled_flag(type)) f->store(on);
}

bool message_type_enabled(int type) {
  auto* f = enabled_flag(type);
  return f == nullptr || f->load();
}

void clear_kit_messages() {
  std::lock_guard lock(queue_mutex);
  queue.clear();
}

namespace detail {
namespace {

int code_depth = 0;  // GUI thread only

}  // namespace

CodeChange::CodeChange() { ++code_depth; }
CodeChange::~CodeChange() { --code_depth; }
bool code_is_changing() { return code_depth > 0; }

void emit_message(int type, const Record& rec) {
  if (message_type_enabled(type)) {
    post_kit_message(type, rec);
    return;
  }
  // A handler switches button-up and move messages on while it handles the button-down; the
  // release of a quick click can come before that. Such a message waits and is delivered if its
  // type is on when it is taken.
  if (type == msg_mouse_up || type == msg_mouse_move) enqueue(Queued{Message{type, rec}, true});
}

void emit_field_changed(int dialog, int field, int focused) {
  if (code_is_changing()) return;
  Record r{};
  r[0] = dialog;
  r[1] = field;
  r[2] = focused;
  emit_message(msg_field_changed, r);
}

void emit_button(int dialog, int button, int source) {
  Record r{};
  r[0] = dialog;
  r[1] = button;
  r[2] = source;
  emit_message(msg_push_button, r);
}

void emit_number_check(int dialog, int field) {
  Record r{};
  r[0] = dialog;
  r[1] = field;
  emit_message(msg_number_check, r);
}

void push_modal(int dialog) {
  std::lock_guard lock(queue_mutex);
  // Showing a dialog again moves it to the top instead of stacking it twice.
  modal_stack.erase(std::remove(modal_stack.begin(), modal_stack.end(), dialog), modal_stack.end());
  modal_stack.push_back(dialog);
}

void pop_modal(int dialog) {
  std::lock_guard lock(queue_mutex);
  auto it = std::find(modal_stack.rbegin(), modal_stack.rend(), dialog);
  if (it != modal_stack.rend()) modal_stack.erase(std::next(it).base());
}

}  // namespace detail
}  // namespace kit
