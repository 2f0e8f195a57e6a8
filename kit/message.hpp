// The kit's one message queue: every user action on a kit window becomes a message of a type and a
// record of 16 integers, taken one at a time by the main loop or by a dialog's nested loop.
//
// Record item 0 is the window or dialog id, items 1.. the values (item 1: the command or control
// id). post_kit_message may be called from any thread; everything else on the GUI thread only.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace kit {

using Record = std::array<std::int32_t, 16>;

struct Message {
  int type = 0;
  Record rec{};
  std::int32_t window() const { return rec[0]; }
  std::int32_t value(int i) const { return rec[static_cast<std::size_t>(i)]; }
  // Items 3 and 4 of mouse messages: the pointer's world coordinates as float bits.
  float world_x() const { return std::bit_cast<float>(rec[3]); }
  float world_y() const { return std::bit_cast<float>(rec[4]); }
};

// Message types.
inline constexpr int msg_command =
    2;  // item 1: command id (menu, tool bar, accelerator, pop-up menu)
// Item 1: button id; item 2: when the default button was pressed by Enter or a double click in a
// control, that control's id (the list double-clicked, or the field with the focus), else 0.
inline constexpr int msg_push_button = 3;
inline constexpr int msg_mouse_down =
    4;  // 1 button (1 L, 2 M, 3 R, wheel 4/5), 2 keys (Ctrl 1 + Shift 2),
inline constexpr int msg_mouse_up = 5;  //   3/4 world x/y float bits, 5/6 pixels
inline constexpr int msg_mouse_move = 6;
inline constexpr int msg_expose = 7;
inline constexpr int msg_resize = 8;
inline constexpr int msg_close_request =
    9;  // main window's close button; it never closes by itself
inline constexpr int msg_field_changed = 10;  // 1 field changed, 2 field focused after it
inline constexpr int msg_double_click = 16;
inline constexpr int msg_first_free = 100;  // types from here on are the program's own

// Adds a message at the end of the queue. Thread-safe; wakes the GUI thread's loop.
void post_kit_message(int type, const Record& rec);
inline void post_kit_message(int type, std::int32_t window, std::int32_t value1 = 0,
                             std::int32_t value2 = 0) {
  Record r{};
  r[0] = window;
  r[1] = value1;
  r[2] = value2;
  post_kit_message(type, r);
}

// Waits for the next message, running the Qt event loop meanwhile; the loop also runs when
// messages have been handed out for a while without it, so that a queue that never empties
// does not shut out the user's input. While a dialog is shown
// modally only its own messages are handed out: resizes, exposes, close requests and the
// program's own types (>= 100) of other windows wait for the loop they belong to, other input of
// other windows is dropped.
Message next_kit_message();

// The same without waiting: runs the pending Qt events and returns false when no message is there.
bool poll_kit_message(Message& out);

// Switches delivery of the message types 5, 6 (mouse up, move), 10 (field changed) and
// 16 (double click) on or off; all four are off at start. Other types are always delivered.
void enable_message_type(int type, bool on);
bool message_type_enabled(int type);

// Drops every queued message (tests, and the kit when it closes).
void clear_kit_messages();

}  // namespace kit
