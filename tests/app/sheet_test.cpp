// The data sheet: cell texts, paging, reading edits back, marking cells and the column dialog.
#include <QTimer>

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <cmath>
#include <limits>

#include "app/ui/appenv.hpp"
#include "app/ui/datasheet.hpp"
#include "kit/dialog.hpp"
#include "kit/grid.hpp"
#include "kit/mainwindow.hpp"
#include "kit/registry.hpp"
#include "kit/user_input.hpp"
#include "tests/app/mainwin_fixture.hpp"

namespace trx {
namespace {

using test::make_readings;

// Each case starts from a copy of r, whose date, time and milliseconds are fixed, and changes one
// field. For example, FLAG_MSEC_VALID makes the time cell add ".007" from mSec 7, and clearing the
// flags drops it. Note 0 shows nothing, 3 shows a name, and 99 or -5 show as plain digits.
TEST(SheetCells, TextOfEachKindOfValue) {
  ST_TRX_RECORD r{};
  r.Date = ST_TIME{{2019, 3, 7}};
  r.Time = ST_TIME{{8, 5, 3}};
  r.mSec = 7;
  struct Case {
    const char* what;
    std::function<void(ST_TRX_RECORD&)> set;
    int column;
    const char* want;
  };
  const Case cases[] = {
      {"field", [](ST_TRX_RECORD& x) { x.Field = 52345.12; }, CH_FIELD, "52345.12"},
      {"field 0", [](ST_TRX_RECORD& x) { x.Field = 0; }, CH_FIELD, "0.000"},
      {"time with ms", [](ST_TRX_RECORD& x) { x.flags = FLAG_MSEC_VALID; }, CH_TIME,
       "08:05:03.007"},
      {"time without", [](ST_TRX_RECORD& x) { x.flags = 0; }, CH_TIME, "08:05:03"},
      {"date", [](ST_TRX_RECORD&) {}, CH_DATE, "07.03.2019"},
      {"note 0", [](ST_TRX_RECORD& x) { x.Note = 0; }, CH_NOTE, ""},
      {"note 3", [](ST_TRX_RECORD& x) { x.Note = 3; }, CH_NOTE, "Bog"},
      {"note 99", [](ST_TRX_RECORD& x) { x.Note = 99; }, CH_NOTE, "99"},
      {"note -5", [](ST_TRX_RECORD& x) { x.Note = -5; }, CH_NOTE, "-5"},
      {"err too wide", [](ST_TRX_RECORD& x) { x.Err = 123.4F; }, CH_ERR, "*****"},
      {"d", [](ST_TRX_RECORD& x) { x.D = 9.9F; }, CH_D, "9.90"},
      {"latitude", [](ST_TRX_RECORD& x) { x.Latitude = 45.12345; }, CH_LATITUDE, "45.12345"},
      {"mode", [](ST_TRX_RECORD& x) { x.M = 'G'; }, CH_M, "G"},
      {"pos", [](ST_TRX_RECORD& x) { x.Pos = -42; }, CH_POS, "-42"},
      // A value that reads as zero shows without a minus sign; other negatives keep it.
      {"tiny grad", [](ST_TRX_RECORD& x) { x.Grad = -1e-6; }, CH_GRAD, "0.000"},
      {"negative zero", [](ST_TRX_RECORD& x) { x.Field = -0.0; }, CH_FIELD, "0.000"},
      {"rounds to zero", [](ST_TRX_RECORD& x) { x.GPS_Z = -0.0004; }, CH_GPS_Z, "0"},
      {"err rounds to zero", [](ST_TRX_RECORD& x) { x.Err = -0.001F; }, CH_ERR, "0.00"},
      {"negative field", [](ST_TRX_RECORD& x) { x.Field = -12.5; }, CH_FIELD, "-12.5"},
  };
  for (const Case& c : cases) {
    // The copy keeps each case's change from reaching the next case.
    ST_TRX_RECORD x = r;
    c.set(x);
    EXPECT_EQ(ST_DATASHEET::cell_text(x, c.column), c.want) << c.what;
  }
}

// The fixture builds on PanesTest. It gives the sheet the sheet pane's window before init_sheet
// sets up the columns from its mask, so the grid that the kit calls read is the one inside that
// pane.
class SheetTest : public test::PanesTest {
protected:
  void SetUp() override {
    PanesTest::SetUp();
    sheet.pane_window = sheet_pane;
    sheet.init_sheet(static_cast<std::int32_t>(0xFFFE9FFF));
  }
  void TearDown() override {
    sheet.clear_sheet();  // the tests' records are gone before the window closes
    PanesTest::TearDown();
  }
  void select() {
    kit::select_window(sheet_pane);
    kit::dialog_select(sheet_dialog_id);
  }
  // Reads the first, last and total fields of the sheet dialog. For page 1 of 250000 records it
  // gives "1 - 100000 / 250000".
  std::string header() {
    select();
    return kit::get_text(sheet_first_field) + " - " + kit::get_text(sheet_last_field) + " / " +
           kit::get_text(sheet_total_field);
  }
  ST_DATASHEET sheet;
};

TEST_F(SheetTest, PagesOfAHundredThousandRecords) {
  // With 100000 records to a page, 250000 records make three pages, and the last page holds 250000
  // - 200000 = 50000 rows.
  auto big = make_readings(250000);
  sheet.fill_sheet(std::span<ST_TRX_RECORD>(big));
  EXPECT_EQ(sheet.page_count, 3);
  select();
  EXPECT_EQ(kit::list_count(sheet_page_list), 3);
  EXPECT_EQ(kit::list_item_text(sheet_page_list, 3), "Page 3");
  // Row labels are six-digit record numbers counted over all the records, so the first row of page
  // 3 reads "200001".
  EXPECT_EQ(kit::grid_row_label(sheet_grid_id, 1), "000001");
  EXPECT_EQ(header(), "1 - 100000 / 250000");
  EXPECT_EQ(kit::get_state(sheet_prev_button), kit::state_disabled);

  // The button message is passed straight to sheet_message, as the dialog would pass it on. Two
  // presses of next move from page 1 to page 3.
  sheet.sheet_message(kit::msg_push_button,
                      kit::Message{kit::msg_push_button, {sheet_dialog_id, sheet_next_button}});
  sheet.sheet_message(kit::msg_push_button,
                      kit::Message{kit::msg_push_button, {sheet_dialog_id, sheet_next_button}});
  EXPECT_EQ(sheet.current_page, 3);
  select();
  EXPECT_EQ(kit::grid_info(sheet_grid_id, kit::grid_row_count), 50000);
  EXPECT_EQ(kit::grid_row_label(sheet_grid_id, 1), "200001");
  EXPECT_EQ(kit::grid_row_label(sheet_grid_id, 50000), "250000");
  // The Pos cell of the last row reads 250000 because the generated readings number their
  // positions from 1.
  EXPECT_EQ(kit::grid_get_cell(sheet_grid_id, sheet.grid_column_of(CH_POS), 50000), "250000");
  EXPECT_EQ(header(), "200001 - 250000 / 250000");
  EXPECT_EQ(kit::get_state(sheet_prev_button), kit::state_enabled);
  EXPECT_EQ(kit::get_state(sheet_next_button), kit::state_disabled);
  EXPECT_EQ(kit::list_index(sheet_page_list), 3);

  // The page list's choice of the user.
  kit::list_select(sheet_page_list, 2);
  // The page list's new choice takes effect through the field-changed message, which carries the
  // list's own id.
  sheet.sheet_message(
      kit::msg_field_changed,
      kit::Message{kit::msg_field_changed, {sheet_dialog_id, sheet_page_list, sheet_page_list}});
  EXPECT_EQ(sheet.current_page, 2);

  // A shorter line lands on the last page it has; an empty one shows no row.
  auto small = make_readings(50000);
  // 50000 records make only one page, so the current page falls from 2 to 1.
  sheet.fill_sheet(std::span<ST_TRX_RECORD>(small));
  EXPECT_EQ(sheet.current_page, 1);
  EXPECT_EQ(header(), "1 - 50000 / 50000");
  std::vector<ST_TRX_RECORD> none;
  // An empty span still leaves the sheet filled: the header starts at 1 and counts 0. After
  // clear_sheet it reads "0 - 0 / 0", and there are no records at all.
  sheet.fill_sheet(std::span<ST_TRX_RECORD>(none));
  EXPECT_EQ(header(), "1 - 0 / 0");
  select();
  EXPECT_EQ(kit::grid_info(sheet_grid_id, kit::grid_row_count), 0);
  EXPECT_EQ(kit::grid_get_cell(sheet_grid_id, 1, 1), "");

  sheet.clear_sheet();
  EXPECT_EQ(header(), "0 - 0 / 0");
  EXPECT_FALSE(sheet.records.has_value());
}

// Numbers stand right-aligned so that their decimals line up; texts stay left. Another page,
// or another line, is shown from its first row.
TEST_F(SheetTest, NumbersRightAlignedAndAnotherPageShowsItsTop) {
  auto big = make_readings(250000);
  sheet.fill_sheet(std::span<ST_TRX_RECORD>(big));
  select();
  // Alignment is checked on row 1 of page 1, one column for each channel.
  for (const int ch : {CH_LINE, CH_POS, CH_GPS_X, CH_FIELD, CH_ERR, CH_GRAD})
    EXPECT_TRUE(kit::user::cell_right_aligned(sheet_grid_id, sheet.grid_column_of(ch), 1)) << ch;
  for (const int ch : {CH_M, CH_DATE, CH_TIME})
    EXPECT_FALSE(kit::user::cell_right_aligned(sheet_grid_id, sheet.grid_column_of(ch), 1)) << ch;

  const auto scroll_down = [&] {
    select();
    // Making row 5000 the current row scrolls the grid, so its top row moves away from 1 before
    // each change of page or line.
    kit::grid_set_current(sheet_grid_id, 1, 5000);
    test::drain();
    ASSERT_GT(kit::grid_info(sheet_grid_id, kit::grid_top_row), 1);
  };
  scroll_down();
  // Showing page 2 resets the top row to 1.
  sheet.show_page(2, true);
  select();
  EXPECT_EQ(kit::grid_info(sheet_grid_id, kit::grid_top_row), 1);
  scroll_down();
  sheet.show_top();  // what showing another line does
  select();
  EXPECT_EQ(kit::grid_info(sheet_grid_id, kit::grid_top_row), 1);
}

TEST_F(SheetTest, SaveChangeReadsOnlyTheCellsTheUserChanged) {
  // Page 2 starts at index 100000, so grid row 5 on that page is recs[100004], row 7 is
  // recs[100006] and row 8 is recs[100007].
  auto recs = make_readings(150000);
  recs[100004].Field = 52345.12345;
  recs[100005].Field = 52345.12345;
  sheet.fill_sheet(std::span<ST_TRX_RECORD>(recs));
  // A page-1 edit is lost when the page changes.
  select();
  const int field = sheet.grid_column_of(CH_FIELD);
  kit::user::edit_cell(sheet_grid_id, field, 1, "1.5");
  sheet.show_page(2, true);
  select();
  kit::user::edit_cell(sheet_grid_id, field, 5, "-1.0E-6");
  kit::user::edit_cell(sheet_grid_id, sheet.grid_column_of(CH_GRAD), 7, "abc");
  kit::user::edit_cell(sheet_grid_id, sheet.grid_column_of(CH_GPS_X), 8, " 12.25 ");
  kit::user::edit_cell(sheet_grid_id, field, 9, "/");  // texts that yield no number change nothing
  kit::user::edit_cell(sheet_grid_id, field, 10, ",");
  // A copy is taken before the edits are read, so that the comparison below can find every record
  // that changed.
  const auto before = recs;
  sheet.read_sheet_edits();
  EXPECT_DOUBLE_EQ(recs[100004].Field, -1.0e-6);
  // This cell shows a rounded value but was not edited, so the full stored value stays as it was.
  EXPECT_DOUBLE_EQ(recs[100005].Field, 52345.12345);  // shown as 52345.123, untouched
  EXPECT_DOUBLE_EQ(recs[0].Field, before[0].Field);
  // "abc" gives no number, so Grad keeps its old value.
  EXPECT_DOUBLE_EQ(recs[100006].Grad, before[100006].Grad);
  // The spaces around " 12.25 " are ignored when the number is read.
  EXPECT_DOUBLE_EQ(recs[100007].GPS_X, 12.25);
  int changed = 0;
  // The records are compared byte by byte. Only recs[100004] and recs[100007] differ, which gives
  // the count of 2 below.
  for (std::size_t i = 0; i < recs.size(); ++i) {
    if (std::memcmp(&recs[i], &before[i], sizeof(ST_TRX_RECORD)) != 0) ++changed;
  }
  EXPECT_EQ(changed, 2);
}

TEST_F(SheetTest, ReadOnlyColumnsAndMarkedCells) {
  auto recs = make_readings(300);
  sheet.fill_sheet(std::span<ST_TRX_RECORD>(recs));
  select();
  // Only GPS_X, GPS_Y, GPS_Z, Field and Grad are editable.
  kit::user::edit_cell(sheet_grid_id, sheet.grid_column_of(CH_POS), 2, "99");
  kit::user::edit_cell(sheet_grid_id, sheet.grid_column_of(CH_CORRD), 2, "99");
  const double corrd = recs[1].CorrD;
  sheet.read_sheet_edits();
  EXPECT_EQ(recs[1].Pos, 2);
  EXPECT_EQ(recs[1].CorrD, corrd);

  // Each call moves the mark, so after the second call row 130 is marked, current and first
  // selected.
  sheet.show_record_cell(CH_FIELD, 120);
  EXPECT_EQ(sheet.marked_row, 120);
  sheet.show_record_cell(CH_FIELD, 130);
  EXPECT_EQ(sheet.marked_row, 130);
  select();
  EXPECT_EQ(kit::grid_info(sheet_grid_id, kit::grid_current_row), 130);
  EXPECT_EQ(kit::grid_info(sheet_grid_id, kit::grid_first_sel_row), 130);
  // Channel 0 and a channel hidden by the mask both map to grid column 0. CH_GRAD lands in grid
  // column 14 among the columns shown by the fixture's mask.
  EXPECT_EQ(sheet.grid_column_of(0), 0);
  EXPECT_EQ(sheet.grid_column_of(CH_A), 0);  // hidden by the default mask
  EXPECT_EQ(sheet.grid_column_of(CH_GRAD), 14);
}

// The green mark of a picked record stays visible while its cell is the selected one.
TEST_F(SheetTest, MarkedCellShowsGreenWhileSelected) {
  auto recs = make_readings(30);
  sheet.fill_sheet(std::span<ST_TRX_RECORD>(recs));
  sheet.show_record_cell(CH_FIELD, 3);
  select();
  ASSERT_EQ(kit::grid_info(sheet_grid_id, kit::grid_first_sel_row), 3);
  // The dialog's picture is saved to the test's temporary folder, and its pure green pixels are
  // counted.
  const std::string path = testing::TempDir() + "marked_cell.png";
  ASSERT_TRUE(kit::save_dialog_picture(path));
  const QImage picture = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(picture.isNull());
  int green = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x)
      green += (picture.pixel(x, y) & 0xFFFFFFU) == 0x00FF00U;
  }
  EXPECT_GT(green, 100);  // most of one cell
}

TEST_F(SheetTest, ColumnDialog) {
  auto recs = make_readings(10);
  sheet.fill_sheet(std::span<ST_TRX_RECORD>(recs));
  // This value is the setting that app_get_int_setting(6, 0) reads back below; it shows whether
  // the dialog stored anything.
  kit::registry_put_int("HKLM", "FieldToShow", 12345);
  // Cancel: nothing stored, nothing changed.
  T_SELECTCOLUMNDLG dlg;
  // The button press is posted before show is called, so the dialog meets it as soon as it runs.
  // The returned mask then equals the sheet's current one.
  kit::post_kit_message(kit::msg_push_button, 120, 2);
  EXPECT_EQ(dlg.show(105, sheet), sheet.column_mask);
  EXPECT_FALSE(dlg.changed);
  EXPECT_EQ(app_get_int_setting(6, 0), 12345);
  // The user leaves only "Date" chosen and presses OK: Date and Field shown, higher bits set.
  QTimer::singleShot(0, [] {
    kit::list_select_all(1021, false);
    kit::list_select(1021, 2, true);
    kit::post_kit_message(kit::msg_push_button, 120, 1);
  });
  const std::int32_t mask = dlg.show(105, sheet);
  EXPECT_TRUE(dlg.changed);
  EXPECT_EQ(static_cast<std::uint32_t>(mask), 0xFFFE0402U);
  EXPECT_EQ(app_get_int_setting(6, 0), static_cast<std::int32_t>(0xFFFE0402U));
  // Set up again with the new mask, the sheet shows 2 columns, with Field in grid column 2.
  sheet.init_sheet(mask);
  EXPECT_EQ(sheet.visible_columns, 2);
  EXPECT_EQ(sheet.grid_column_of(CH_FIELD), 2);
}

}  // namespace
}  // namespace trx
