// The named ids of TRX-Flux's menu commands, popups, tool-bar buttons and line-tree roots.
//
// Header only, plain C++ without Qt or the kit: core code, kit-based code, the menus, the
// language texts and the tests all include it. The values never change: saved settings, the
// language libraries' string tables and the menu resources address the commands by them. A new
// command takes a free value here and a row in the command table (app/ui/commandtable.hpp).
#pragma once

namespace trx::cmd {

// ---- popups (each has an id of its own so that its state and prompt can be set) ----
inline constexpr int menu_help = 40001;
inline constexpr int menu_language = 40002;
inline constexpr int menu_data_sheet = 40003;
inline constexpr int menu_sort = 40009;
inline constexpr int menu_tools = 40010;
inline constexpr int menu_plot = 40016;
inline constexpr int menu_remove = 40020;
inline constexpr int menu_file = 40031;

// ---- File ----
inline constexpr int import_ascii = 40004;
inline constexpr int open_data = 40005;
inline constexpr int save_as = 40006;
inline constexpr int exit = 40007;
inline constexpr int transfer = 40034;
inline constexpr int import_fpc = 40036;
inline constexpr int import_tarn = 40038;
inline constexpr int import_tarn_cs = 40045;

// ---- Data Sheet ----
inline constexpr int average_same_points = 40012;
inline constexpr int moving_average = 40013;
inline constexpr int fill_range = 40014;
inline constexpr int statistics = 40015;
inline constexpr int save_sheet_change = 40019;
inline constexpr int sort_by_position = 40022;
inline constexpr int sort_by_field = 40023;
inline constexpr int sort_by_time = 40024;
inline constexpr int sort_by_gradient = 40025;
inline constexpr int remove_selected = 40026;
inline constexpr int condition_deletion = 40027;
inline constexpr int spike_remove = 40028;
inline constexpr int convert_single = 40039;
inline constexpr int select_columns = 40044;
inline constexpr int decimate = 40046;

// ---- Graphe Plot ----
inline constexpr int plot_polyline = 40017;
inline constexpr int plot_spline = 40018;
inline constexpr int plot_save_image = 40029;
inline constexpr int plot_copy = 40030;
inline constexpr int plot_gradient = 40040;
inline constexpr int plot_error = 40041;
inline constexpr int plot_gps_z = 40042;
inline constexpr int plot_field = 40043;
inline constexpr int plot_diurnal = 40047;
inline constexpr int interpolate_selected = 40048;

// ---- Tools ----
inline constexpr int diurnal_correction = 40021;
inline constexpr int susceptibility = 40035;

// ---- Language and Help ----
inline constexpr int about = 40032;
inline constexpr int english = 40033;  // "English" in the language menu
inline constexpr int check_update = 40037;
inline constexpr int first_language = 49900;  // language library i is first_language + i

// ---- tool bar only ----
inline constexpr int delete_line = 40102;

}  // namespace trx::cmd

namespace trx::tree_root {

// The two root items of the line tree (tree 1014 of dialog 105).
inline constexpr int single_data = 40008;  // survey lines
inline constexpr int auto_data = 40011;    // base-station lines

}  // namespace trx::tree_root
