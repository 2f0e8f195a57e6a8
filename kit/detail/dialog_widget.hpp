// The window of a loaded dialog: its controls by id, its radio groups, the default and cancel
// buttons and the keys that press them. Private to kit/. GUI thread only; owned by the dialog
// registry (kit/detail/dialogs.hpp), or by its pane when it sits in the main window.
#pragma once

#include <QButtonGroup>
#include <QWidget>

#include <map>
#include <vector>

#include "kit/decl.hpp"
#include "kit/detail/controls.hpp"

namespace kit::detail {

class DialogWidget final : public QWidget {
public:
  // A dialog window when pane_parent is null (owned by `owner`, the main window if one is
  // open), else a pane's content.
  DialogWidget(const DialogDecl& decl, int parent_id, QWidget* owner, QWidget* pane_parent);
  ~DialogWidget() override;

  int id() const { return id_; }
  int parent_id() const { return parent_id_; }
  bool is_pane() const { return pane_; }
  Control* control(int id);
  // Ids of the controls in declaration order.
  const std::vector<int>& control_order() const { return order_; }
  int default_button() const { return default_button_; }
  void press(int button);
  // The default button, pressed by Enter or a double click in control `source` (0: none named).
  void press_default(int source = 0);
  bool default_pressable();  // there is a default button, and it is not greyed
  void press_cancel();
  // Sets the width in dialog units: the right panel is shown when the width reaches it, and the
  // dialog is made wide enough for what it shows, within the screen.
  void set_width_units(int units);
  QButtonGroup* radio_group(int first_id);
  // Puts a date field in the place of the label showing `text`; returns its id, 0 when none.
  int replace_label_with_date(const QString& text);

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  // The id of the innermost control that is or holds `w`, 0 for none.
  int control_holding(const QWidget* w) const;
  void build(const DialogDecl& decl);
  Control& add_control(const ControlDecl& c, QWidget* w);
  void join_radio_group(const Control& c, QObject* radio_filter);
  void apply_initial_states(const DialogDecl& decl);
  void connect_changes(Control& c);
  bool shows_right_panel(int units, int px) const;
  int show_right_panel(bool show);

  int id_;
  int parent_id_;
  bool pane_;
  int right_panel_from_;
  int default_button_ = 0;
  std::map<int, Control> controls_;
  std::vector<int> order_;
  std::map<int, QButtonGroup*> radio_groups_;
  std::map<int, int> radio_left_;
  bool radio_arrow_ = false;
  QWidget* right_panel_ = nullptr;
  QWidget* left_panel_ = nullptr;
  int width_without_panel_ = 0;
  friend class RadioKeyFilter;
};

}  // namespace kit::detail
