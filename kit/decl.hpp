// Declarations of dialogs, menus and tool bars as plain C++ tables, and the table of declared
// dialogs the loader looks them up in.
//
// A dialog is a list of controls, each with its id, kind, text and initial state; the loader lays
// them out with Qt layouts (a grid of rows and columns; a group box, declared before the controls
// it holds, has its own grid; controls
// marked `right_panel` go into a panel right of the rest that `set_dialog_width` can hide). The
// layout columns that hold a data grid take the width a dialog gains when it is enlarged.
// Declarations are static tables owned by their translation unit; the registry keeps pointers.
// GUI thread only. Registering an id twice keeps the later declaration.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// Control kinds a dialog can hold.
enum class Kind {
  PushButton,
  DefaultButton,        // pressed by Enter, a list double click and Enter in a tree or list
  HiddenDefaultButton,  // the same, but never visible
  CommandLink,
  LinkLabel,  // a clickable text: posts a push-button message with its id
  CheckBox,
  Radio,  // radio button; `group` names the first radio of its group
  GroupBox,
  Label,
  Bitmap,  // a picture or icon
  IntField,
  RealField,
  IntSpinner,
  RealSpinner,
  Output,  // read-only text output
  Edit,
  MultiEdit,
  DropDown,   // a fixed list to choose one entry from
  EditCombo,  // an editable drop-down; `max_length` limits its text
  ListSingle,
  ListMulti,
  Progress,
  Date,
  Grid,
  Tree,
};

// Field states: the values of set_state and get_state.
inline constexpr int state_disabled = 0;
inline constexpr int state_enabled = 1;
inline constexpr int state_read_only = 2;
inline constexpr int state_hidden = 3;

// Grid column kinds.
enum class CellKind { Text, Int, Real };

struct GridColumnDecl {
  int width = 40;  // dialog units: pixels = width * average character width / 4
  CellKind kind = CellKind::Text;
  std::string label{};
  std::string format{};  // for Int and Real cells, e.g. "(f10.3)"; empty = fewest digits
  double min = 0;        // range of Int and Real cells; min > max means no range
  double max = -1;
  int state = state_enabled;  // state_read_only protects the column
  bool numbers = false;       // Text cells that hold numbers: right-aligned like Int and Real
};

struct TreeRootDecl {
  int id = 0;
  std::string text{};
};

// Font of a control; an empty family or a family the system lacks falls back to the default.
struct FontDecl {
  std::string family{};
  int point_size = 0;  // 0 = default size
  bool bold = false;
};

struct ControlDecl {
  int id = 0;
  Kind kind = Kind::Label;
  std::string text{};
  int row = -1;  // -1: the row after the previous control of the same container
  int col = 0;
  int row_span = 1;
  int col_span = 1;
  int box = 0;    // id of the GroupBox that contains this control, 0 none
  int group = 0;  // Radio: id of the first radio of its group (0: this one starts a group)
  int state = state_enabled;
  int check = 0;      // CheckBox and Radio: 1 = set at load
  int selection = 0;  // lists and drop-downs: 1-based item selected at load, 0 = none
  std::vector<std::string> items{};
  double min = 0;  // range of number fields, spinners and progress bars; min > max = none
  double max = -1;
  double step = 1;
  std::string format{};  // number format of RealField and IntField, e.g. "(f12.7)"
  int max_length = 0;    // text length of edits and editable drop-downs, 0 = unlimited
  FontDecl font{};
  int colour = -1;  // text colour r + 256 g + 65536 b, -1 default
  int width = 0;    // minimum width in dialog units, 0 = natural; a Grid's preferred width (it
                    // scrolls when narrower)
  std::vector<GridColumnDecl> columns{};  // Grid
  int max_rows = 0;                       // Grid: maximum row count, 0 = no limit
  int rows = 0;                           // Grid: rows at load
  std::vector<TreeRootDecl> roots{};      // Tree
  int first_selection = 0;                // Tree: item selected at load
  bool right_panel = false;
  bool wrap = false;       // Label: breaks its text into lines rather than widening the dialog
  bool keep_room = false;  // hidden, keeps its room in the layout, so that nothing else moves
  int lines = 0;  // Label: this many lines at its width, never resized by its text; a longer
                  // text ends elided, with the full text as tip (0: sized by its text)
  // A button other than the default one whose action reads number fields names them here: a
  // press while one of them holds no number, or one outside its range, is refused as the
  // default button's is (kit::numbers_ok), and the dialog's handler never sees it.
  std::vector<int> reads_numbers{};
};

struct DialogDecl {
  int id = 0;
  std::string title{};
  std::vector<ControlDecl> controls{};
  bool frameless = false;
  // Where the right panel begins, in dialog units: set_dialog_width shows the panel for a width
  // of at least this and hides it for a narrower one (0: whenever the width leaves the panel its
  // minimum beside the rest).
  int right_panel_from = 0;
};

// A menu item or pop-up; a pop-up has children and may carry an id of its own so that its state
// and prompt are set like an item's. A text holds "\t" before the key name shown right-aligned.
struct MenuItemDecl {
  int id = 0;
  std::string text{};
  std::string prompt{};
  std::vector<MenuItemDecl> children{};
  bool separator = false;
  bool grey = false;
  bool ticked = false;
  bool checkable = false;
};

struct MenuDecl {
  int id = 0;
  std::vector<MenuItemDecl> items{};
};

// A key such as "F2", "Ctrl+F2", "Shift+F2", "Ctrl+S" that sends command `command`.
struct AcceleratorDecl {
  std::string keys{};
  int command = 0;
};

// Pixels 0xAARRGGBB, row by row from the top.
struct Pixmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb{};
};

// Tool bar: button commands left to right, 0 for a separator; `strip` holds the button images
// side by side, each button_width wide.
struct ToolBarDecl {
  int button_width = 32;
  int button_height = 32;
  std::vector<int> commands{};
  Pixmap strip{};
};

// The registry of declared dialogs.
void register_dialog(const DialogDecl& decl);
const DialogDecl* find_dialog_decl(int id);

}  // namespace kit
