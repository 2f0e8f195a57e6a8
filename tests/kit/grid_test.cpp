// Grids: a virtual model of 10^6 rows, the overlay of user edits, selection information and row
// labels.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QFocusEvent>

#include "kit/detail/grid_view.hpp"
#include "kit/dialog.hpp"
#include "kit/grid.hpp"
#include "kit/kit.hpp"
#include "kit/message.hpp"
#include "kit/user_input.hpp"
#include "tests/kit/kit_test_util.hpp"

using namespace kit_test;

namespace {

constexpr int big_dialog = 9002;
constexpr int big_grid = 1;

void register_big_grid() {
  static const kit::DialogDecl d{
      .id = big_dialog,
      .title = "Big grid",
      .controls = {
          {.id = big_grid,
           .kind = kit::Kind::Grid,
           .columns = {
               {.width = 40, .kind = kit::CellKind::Int, .label = "Row"},
               {.width = 40, .kind = kit::CellKind::Real, .label = "Field", .format = "(f10.3)"},
               {.width = 40,
                .kind = kit::CellKind::Text,
                .label = "Note",
                .state = kit::state_read_only}}}}};
  kit::register_dialog(d);
}

class GridTest : public ::testing::Test {
protected:
  void SetUp() override {
    register_big_grid();
    register_test_dialogs();
    kit::clear_kit_messages();
    ASSERT_TRUE(kit::dialog_load(big_dialog));
    // The provider takes a 1-based row and column; column 1 gives the row number, column 2 the row
    // number plus ".5" (row 8 gives "8.5"), and column 3 gives "n". Each call bumps calls, so the
    // tests can tell how many cells were actually asked for.
    kit::grid_set_provider(big_grid, 1'000'000, [this](int row, int col) {
      ++calls;
      return col == 1   ? std::to_string(row)
             : col == 2 ? std::to_string(row) + ".5"
                        : std::string("n");
    });
    // Showing the dialog is what lets the grid view ask the provider for the rows it shows, so
    // calls is only meaningful after this.
    kit::dialog_show();
  }
  void TearDown() override {
    kit::dialog_unload(big_dialog);
    // This switches the change message off again, so a test that turned it on does not leak
    // messages into the next test.
    kit::enable_message_type(kit::msg_field_changed, false);
    kit::clear_kit_messages();
  }
  long calls = 0;
};

TEST_F(GridTest, MillionRowsComeFromTheProviderOnDemand) {
  drain();
  EXPECT_EQ(kit::grid_info(big_grid, kit::grid_row_count), 1'000'000);
  // A full fill would take 3,000,000 calls (10^6 rows times 3 columns); the bound of 10,000 leaves
  // room for a few screens only.
  EXPECT_LT(calls, 10'000);  // only what is on screen was asked for
  // Arguments run column then row; row 999,999 is answered by the provider, though it was never on
  // screen.
  EXPECT_EQ(kit::grid_get_cell(big_grid, 1, 999'999), "999999");
  // Making the last row current moves far from the first screen; the second bound allows only
  // about one more screenful of calls.
  kit::grid_set_current(big_grid, 2, 1'000'000);
  drain();
  EXPECT_EQ(kit::grid_info(big_grid, kit::grid_current_row), 1'000'000);
  EXPECT_LT(calls, 20'000);
  // A column past the three declared ones, or a row past the count, reads as an empty string.
  EXPECT_EQ(kit::grid_get_cell(big_grid, 4, 1), "");  // outside the columns
  EXPECT_EQ(kit::grid_get_cell(big_grid, 1, 1'000'001), "");
}

TEST_F(GridTest, UserEditsStayInTheOverlayUntilTheNextRefill) {
  kit::enable_message_type(kit::msg_field_changed, true);
  // The surrounding spaces are trimmed before storing, as the later read of "52345.12" shows.
  kit::user::edit_cell(big_grid, 2, 500'000, " 52345.12 ");
  kit::user::edit_cell(big_grid, 1, 7, "42");
  kit::user::edit_cell(big_grid, 2, 8, "abc");    // no number: refused
  kit::user::edit_cell(big_grid, 1, 9, "4.5");    // not whole: refused
  kit::user::edit_cell(big_grid, 3, 10, "text");  // read-only column
  // The three refused edits send no message, so only the two accepted edits are reported.
  const auto msgs = drain();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].type, kit::msg_field_changed);
  EXPECT_EQ(msgs[0].rec[1], big_grid);
  const auto edits = kit::grid_user_edits(big_grid);
  ASSERT_EQ(edits.size(), 2u);
  // The list is not in edit order: the later edit at row 7 comes before the earlier one at row
  // 500,000.
  EXPECT_EQ(edits[0].row, 7);
  EXPECT_EQ(edits[0].text, "42");
  EXPECT_EQ(edits[1].row, 500'000);
  EXPECT_EQ(edits[1].col, 2);
  EXPECT_EQ(kit::grid_get_cell(big_grid, 2, 500'000), "52345.12");
  double v = 0;
  // The overlay text is parsed as a number; the call returns true and writes v when it parses.
  EXPECT_TRUE(kit::grid_get_cell_real(big_grid, 2, 500'000, v));
  EXPECT_DOUBLE_EQ(v, 52345.12);
  // A refused edit leaves the provider's value in place, here 8 plus ".5".
  EXPECT_EQ(kit::grid_get_cell(big_grid, 2, 8), "8.5");
  // A refill forgets the overlay.
  kit::grid_set_provider(big_grid, 10, [](int, int) { return std::string("x"); });
  EXPECT_TRUE(kit::grid_user_edits(big_grid).empty());
  EXPECT_EQ(kit::grid_get_cell(big_grid, 1, 7), "x");
}

TEST_F(GridTest, ACellStillBeingTypedInCountsAsEdited) {
  // The click makes column 2, row 3 current, so the typing goes into that cell.
  kit::user::click_cell(big_grid, 2, 3);
  ASSERT_TRUE(kit::user::type_into_cell(big_grid, "777"));
  const auto edits = kit::grid_user_edits(big_grid);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].row, 3);
  EXPECT_EQ(edits[0].col, 2);
  EXPECT_EQ(edits[0].text, "777");
}

TEST_F(GridTest, SelectionInformationAndTheRowLabelClick) {
  EXPECT_EQ(kit::grid_info(big_grid, kit::grid_current_row), 0);  // nothing made current yet
  // The raw codes 10 to 13 also read 0 on a fresh grid.
  for (int code : {10, 11, 12, 13}) EXPECT_EQ(kit::grid_info(big_grid, code), 0) << code;
  // Arguments run first column, first row, last column, last row, as the four reads below confirm.
  kit::grid_select_range(big_grid, 1, 5, 2, 9);
  EXPECT_EQ(kit::grid_info(big_grid, kit::grid_first_sel_col), 1);
  EXPECT_EQ(kit::grid_info(big_grid, kit::grid_first_sel_row), 5);
  EXPECT_EQ(kit::grid_info(big_grid, kit::grid_last_sel_col), 2);
  EXPECT_EQ(kit::grid_info(big_grid, kit::grid_last_sel_row), 9);
  // Selecting a single cell also makes it current, which is why the current row reads 3.
  kit::grid_select_cell(big_grid, 2, 3);
  EXPECT_EQ(kit::grid_info(big_grid, kit::grid_first_sel_row), 3);
  EXPECT_EQ(kit::grid_info(big_grid, kit::grid_last_sel_row), 3);
  EXPECT_EQ(kit::grid_info(big_grid, kit::grid_current_row), 3);
  kit::grid_clear_selection(big_grid);
  EXPECT_EQ(kit::grid_info(big_grid, kit::grid_last_sel_row), 0);
  // The user's click on a row label selects the whole row and reports the change.
  kit::enable_message_type(kit::msg_field_changed, true);
  drain();
  kit::user::click_row_label(big_grid, 4);
  // The row label click spans column 1 to column 3, which are all of the declared columns.
  EXPECT_EQ(kit::grid_info(big_grid, kit::grid_first_sel_col), 1);
  EXPECT_EQ(kit::grid_info(big_grid, kit::grid_last_sel_col), 3);
  EXPECT_EQ(kit::grid_info(big_grid, kit::grid_first_sel_row), 4);
  EXPECT_EQ(kit::grid_info(big_grid, kit::grid_last_sel_row), 4);
  EXPECT_FALSE(drain().empty());
  // A click made a cell current; a refill is a new model, where the view's own cursor counts
  // for nothing until the user or the program makes a cell current again.
  kit::user::click_cell(big_grid, 2, 6);
  EXPECT_EQ(kit::grid_info(big_grid, kit::grid_current_row), 6);
  // Setting the row count counts as a refill. The focus event mimics the window being activated
  // again; the view still holds its cursor at row 6, yet the current row must read 0.
  kit::grid_set_rows(big_grid, 999'999);
  QFocusEvent focus_in(QEvent::FocusIn,
                       Qt::ActiveWindowFocusReason);  // the window is activated again
  QCoreApplication::sendEvent(kit::detail::grid_of(big_grid), &focus_in);
  EXPECT_EQ(kit::grid_info(big_grid, kit::grid_current_row), 0);
}

TEST_F(GridTest, RowLabelsAreZeroPaddedAndOverridable) {
  // The 50 labels count on from the offset of 100, so row 1 is "101" and row 50 is "150".
  kit::number_grid_rows(big_grid, 50, 100);
  EXPECT_EQ(kit::grid_info(big_grid, kit::grid_row_count), 50);
  EXPECT_EQ(kit::grid_row_label(big_grid, 1), "101");
  EXPECT_EQ(kit::grid_row_label(big_grid, 50), "150");
  // With 250 rows the largest label has three digits, so row 1 is padded to "001".
  kit::number_grid_rows(big_grid, 250);
  EXPECT_EQ(kit::grid_row_label(big_grid, 1), "001");
  kit::number_grid_rows(big_grid, 0);  // at least one row
  EXPECT_EQ(kit::grid_info(big_grid, kit::grid_row_count), 1);
  kit::grid_set_row_label(big_grid, 1, ">>>");
  EXPECT_EQ(kit::grid_row_label(big_grid, 1), ">>>");
  // An empty override stays empty; it does not bring the number back.
  kit::grid_set_row_label(big_grid, 1, "");
  EXPECT_EQ(kit::grid_row_label(big_grid, 1), "");
}

// Moving the cursor never opens an editor (Ctrl+End on a million rows opened one); a double
// click, F2 or typing does.
TEST_F(GridTest, EditorsOpenOnDoubleClickF2OrTypingOnly) {
  using kit::user::Key;
  struct Case {
    const char* what;
    std::function<void()> act;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"click", [] { kit::user::click_cell(big_grid, 2, 5); }, false},
      {"arrow down", [] { kit::user::press_key(big_grid, Key::Down); }, false},
      {"ctrl+end", [] { kit::user::press_key(big_grid, Key::End, 1); }, false},
      {"double click", [] { kit::user::double_click_cell(big_grid, 2, 3); }, true},
      {"f2", [] { kit::user::press_key(big_grid, Key::F2); }, true},
      {"typing", [] { kit::user::press_key(big_grid, Key::Letter_A); }, true},
  };
  for (const Case& c : cases) {
    // Each case starts from the same current cell with no editor open, so no case depends on the
    // one before.
    kit::grid_set_current(big_grid, 2, 2);
    drain();
    ASSERT_FALSE(kit::user::cell_editor_open(big_grid)) << c.what;
    c.act();
    drain();
    EXPECT_EQ(kit::user::cell_editor_open(big_grid), c.opens) << c.what;
    // Closing any editor here lets the next case pass its opening assertion.
    kit::user::press_key(big_grid, Key::Escape);  // the editor loses the focus and closes
    drain();
  }
  // None of the cases may change the row count, Ctrl+End included.
  EXPECT_EQ(kit::grid_info(big_grid, kit::grid_row_count), 1'000'000);
}

// After the columns are replaced while the grid is scrolled right, each heading still stands
// over its own cells.
TEST_F(GridTest, HeadingsStayOverTheirCellsWhenColumnsShrinkWhileScrolled) {
  // Widths repeat in the pattern 48, 56, 40 (k = 1, 2, 3), so the columns are not all alike.
  const auto columns = [](int n, int width) {
    std::vector<kit::GridColumnDecl> out;
    for (int k = 1; k <= n; ++k)
      out.push_back({.width = width + 8 * (k % 3),
                     .kind = kit::CellKind::Text,
                     .label = "C" + std::to_string(k)});
    return out;
  };
  // Fourteen columns of 40 to 56 are meant to be wider than the view, leaving room to scroll
  // right; the assertion below checks that the view did scroll.
  kit::grid_set_columns(big_grid, columns(14, 40));
  drain();
  kit::user::press_key(big_grid, kit::user::Key::End, 1);  // Ctrl+End: the right end
  drain();
  ASSERT_GT(kit::user::grid_header_look(big_grid).scroll_value, 0);
  // Ten columns of 24 to 40 are both fewer and narrower, so the scroll range shrinks while the bar
  // is away from the left edge.
  kit::grid_set_columns(big_grid, columns(10, 24));
  drain();
  const auto look = kit::user::grid_header_look(big_grid);
  // The heading row must be shifted by the same amount as the cells below it.
  EXPECT_EQ(look.header_offset, look.scroll_offset) << "scroll bar at " << look.scroll_value;
}

TEST(GridDeclared, MaximumRowsCellsByCodeColoursAndColumnStates) {
  register_test_dialogs();
  ASSERT_TRUE(kit::dialog_load(all_kinds_dialog));
  // The declared grid has a maximum of 20 rows and starts with 3.
  EXPECT_EQ(kit::grid_info(grid, kit::grid_max_rows), 20);
  EXPECT_EQ(kit::grid_info(grid, kit::grid_row_count), 3);
  kit::grid_set_rows(grid, 50);
  // A request for 50 rows is cut down to the maximum of 20.
  EXPECT_EQ(kit::grid_info(grid, kit::grid_row_count), 20);
  kit::grid_put_cell_int(grid, 2, 1, 7);
  kit::grid_put_cell_real(grid, 3, 1, 2.0 / 3.0);
  EXPECT_EQ(kit::grid_get_cell(grid, 2, 1), "7");
  // The real value 2/3 is shown in column 3 as "0.667".
  EXPECT_EQ(kit::grid_get_cell(grid, 3, 1), "0.667");
  // Both edits are refused, one by the column's 0..100 range and one because the column is
  // read-only, so the overlay stays empty.
  kit::user::edit_cell(grid, 3, 2, "150");  // outside 0..100
  kit::user::edit_cell(grid, 4, 2, "1");    // read-only column
  EXPECT_TRUE(kit::grid_user_edits(grid).empty());
  kit::grid_set_column_state(grid, 4, kit::state_enabled);
  // Once column 4 is enabled, the same edit that was refused before is accepted.
  kit::user::edit_cell(grid, 4, 2, "1");
  EXPECT_EQ(kit::grid_user_edits(grid).size(), 1u);
  kit::grid_cell_colours(grid, 1, 1, -1, 0x00FF00);
  kit::grid_cell_colours(grid, 1, 1, -1, -1);
  // Clearing empties the cell values and the overlay of user edits alike.
  kit::grid_clear(grid);
  EXPECT_EQ(kit::grid_get_cell(grid, 2, 1), "");
  EXPECT_TRUE(kit::grid_user_edits(grid).empty());
  // This test has no fixture, so it unloads its own dialog.
  kit::dialog_unload(all_kinds_dialog);
}

}  // namespace
