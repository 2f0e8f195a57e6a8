// The controls of a dialog: what the kit keeps about each one, and how one is made from its
// declaration. Private to kit/. GUI thread only; widgets belong to their Qt parent.
#pragma once

#include <QPointer>
#include <QWidget>

#include <string>

#include "kit/decl.hpp"

namespace kit::detail {

class GridView;

struct Control {
  int id = 0;
  Kind kind = Kind::Label;
  QPointer<QWidget> widget;
  int state = state_enabled;
  int group = 0;  // Radio: id of the first radio of its group
  double min = 0, max = -1, step = 1;
  std::string format;
  double last_value = 0;
  // Number fields and spinners: the text the kit drew for last_value. While the field still
  // shows it, a read gives last_value itself, not the number its rounded text says.
  QString drawn_text;
  int label = 0;  // number fields: the label or radio declared last before it, which names it
  GridView* grid = nullptr;
};

// Item data role that holds a tree item's id.
inline constexpr int item_id_role = Qt::UserRole + 1;

bool is_button(Kind k);
bool is_spinner(Kind k);
bool is_line_edit(Kind k);

// Makes the widget of control `c` of dialog `dialog` as a child of `parent`, with its initial
// text, items, range, font, colour and width; code changes only, so nothing is posted.
QWidget* make_control(const ControlDecl& c, int dialog, QWidget* parent);

// Enables, greys, hides or makes read-only the control (state_* of decl.hpp); other values do
// nothing.
void apply_state(Control& c, int state);

}  // namespace kit::detail
