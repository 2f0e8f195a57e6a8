// How the kit's widgets post their messages: field-changed and button messages, the switch that
// keeps changes made by code silent, and the stack of modal dialogs the message filter reads.
// Private to kit/. GUI thread only (the queue itself is thread-safe).
#pragma once

#include "kit/message.hpp"

namespace kit::detail {

// Counts nested changes made by code: while it is above 0 no field-changed message is posted.
struct CodeChange {
  CodeChange();
  ~CodeChange();
  CodeChange(const CodeChange&) = delete;
  CodeChange& operator=(const CodeChange&) = delete;
};
bool code_is_changing();

// Posts a message made by a widget, unless its type is switched off.
void emit_message(int type, const Record& rec);
void emit_field_changed(int dialog, int field, int focused);
void emit_button(int dialog, int button, int source = 0);  // source: see msg_push_button

// The kit's own message that asks the loop of dialog item 0 to check its number field item 1
// (kit::numbers_ok over that field); the loop takes it, its handler never sees it.
inline constexpr int msg_number_check = 90;
void emit_number_check(int dialog, int field);

// Modal stack used by next_kit_message's filter.
void push_modal(int dialog);
void pop_modal(int dialog);

}  // namespace kit::detail
