// The magnetic susceptibility dialog (dialog 111): a list of rock samples, each with 25
// total-field readings, imported from survey lines, rock files or typed in; the calculation of
// susceptibility, remanent magnetisation and its two angles through libKappacalc; the rock file
// and the CSV export of the table.
//
// GUI thread only. One instance for the run (the program owns it); the rock list lives in it
// while the dialog is open and is emptied when the dialog is closed by Cancel. The data model
// and the WMM dialog are borrowed and must outlive it. Failures (a damaged rock file, a save
// that failed) are shown in message boxes naming the file; the rock list then stays as it was.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/rock.hpp"
#include "app/rockfile.hpp"
#include "app/ui/wmm.hpp"
#include "frame/ui/gwinterdlg.hpp"
#include "survey/trxdata.hpp"

namespace trx {

class T_MAGSUSCDLG final : public GWINTERDLG {
public:
  T_MAGSUSCDLG(const T_TRXDATA& data, T_WMMDLG& wmm);

  // Shows dialog 111 until it is closed.
  void show();

  [[nodiscard]] int rock_count() const noexcept { return static_cast<int>(rocks.size()); }

  int current_rock = 0;  // row whose readings the readings grid shows (">>>"), 0 none
  double t0 = 0.0;       // nT, read from the T0 field by the last calculation
  const ST_TRX_LINE* import_line = nullptr;
  std::vector<ST_ROCK> rocks;  // row k of the rock grid shows rocks[k - 1]

  // Kept from one opening to the next.
  bool t0_from_table = false;  // the last calculation took T0 from each rock's reading 1
  bool export_t0 = false;      // export menu marks
  bool export_readings = false;
  std::string rock_file_name;  // the last rock file saved, offered again

private:
  void init() override;
  bool handler(kit::Message message) override;
  bool on_button(int id);
  void on_field_changed(int id);

  void import_from_line();
  void save_readings();
  std::array<float, rock_reading_count> grid_readings() const;
  void row_selected(int row = 0);
  void calculate_susceptibility();
  void toggle_import_panel(bool show);
  void refresh_line_fields();
  void refresh_split_count();
  // Appends one rock (the "New Rock" default when no image is given), or several.
  void add_rock(const ST_ROCK* image = nullptr);
  void add_rocks(std::vector<ST_ROCK> added);
  void copy_grid_to_rocks();
  void show_rocks();
  void empty_reading_grid();
  void set_current_rock(int row);
  void blank_edited_results(int grid);
  void blank_results(int row);
  void take_wmm_values();
  // Shows a stored or computed T0; read_t0 gives it back exactly while the field shows it, else
  // the number typed (false for "T0_In_Table" or a text that is no number).
  void show_t0(float value);
  bool read_t0(double& value) const;
  bool confirm_close();

  void import_rock_file();
  void export_rock_file();
  void export_rocks_csv();
  RockFileSettings file_settings() const;
  void apply_file_settings(const RockFileSettings& s);

  const T_TRXDATA& data_;
  T_WMMDLG& wmm_;
  bool line_usable_ = false;
  int readings_rock_ = 0;  // the rock whose readings grid 1089 shows, 0 while it is empty
  bool panel_shown_ = false;
  std::string t0_drawn_;  // the T0 text show_t0 drew, and its value
  double t0_drawn_value_ = 0.0;
};

}  // namespace trx
