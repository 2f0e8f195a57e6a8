// The main window's menu bar, accelerators and tool bar.
#include "resources/main/menus/menus.hpp"

#include "resources/main/artwork/artwork.hpp"
#include "resources/main/commands/command_ids.hpp"

namespace trx {
namespace {

using kit::MenuItemDecl;

// Fills only id, text, prompt and the two check flags; separator, children and grey keep
// MenuItemDecl's defaults. checkable without ticked gives an unticked check item.
MenuItemDecl item(int id, std::string text, std::string prompt, bool checkable = false,
                  bool ticked = false) {
  MenuItemDecl m;
  m.id = id;
  m.text = std::move(text);
  m.prompt = std::move(prompt);
  m.checkable = checkable;
  m.ticked = ticked;
  return m;
}

// Only the separator flag is set; id, text and prompt stay at their defaults.
MenuItemDecl separator() {
  MenuItemDecl m;
  m.separator = true;
  return m;
}

// Like item, but it carries child items and the grey flag instead of the check flags. Popups nest,
// as "Remove point(s)" and "Sort" show inside "Data Sheet".
MenuItemDecl popup(int id, std::string text, std::string prompt, std::vector<MenuItemDecl> children,
                   bool grey = false) {
  MenuItemDecl m;
  m.id = id;
  m.text = std::move(text);
  m.prompt = std::move(prompt);
  m.children = std::move(children);
  m.grey = grey;
  return m;
}

}  // namespace

// Each row names a menu-bar popup by its 1-based position in the order main_window_decl builds
// them: 1 File, 4 Tools, 6 Help. Data Sheet, Graphe Plot and Language have no rows. In every row
// the bitmap id equals the command id. The size 12 is repeated in the header's extern declaration,
// so adding a row means changing both. Moving a popup in the menu bar means renumbering its rows.
const MenuBitmapRow menu_bitmap_table[12] = {
    {1, cmd::import_tarn, cmd::import_tarn},
    {1, cmd::open_data, cmd::open_data},
    {1, cmd::import_ascii, cmd::import_ascii},
    {1, cmd::import_fpc, cmd::import_fpc},
    {1, cmd::save_as, cmd::save_as},
    {1, cmd::exit, cmd::exit},
    {1, cmd::transfer, cmd::transfer},
    {4, cmd::diurnal_correction, cmd::diurnal_correction},
    {6, cmd::check_update, cmd::check_update},
    {6, cmd::about, cmd::about},
    {4, cmd::susceptibility, cmd::susceptibility},
    {1, cmd::import_tarn_cs, cmd::import_tarn_cs},
};

// Builds a fresh value on every call; nothing is cached, and the caller owns the result.
kit::MainWindowDecl main_window_decl() {
  kit::MainWindowDecl d;
  d.title = "TRX-Flux Main Window";
  d.menu.id = 1;
  // The popup order here fixes the positions that menu_bitmap_table counts. The key names after
  // "\t" are part of the item text, while the bindings are the d.accelerators table below, so the
  // two are edited together. The trailing true on Data Sheet and Graphe Plot declares them grey.
  // In the plot popup, all five channel items and the two curve items are checkable; Field and
  // Polyline + Marker start ticked.
  d.menu.items = {
      popup(
          cmd::menu_file, "&File", "File IO",
          {item(cmd::import_tarn, "Import Tarn data ...\tF2", "Import Tarn data file on SD card"),
           item(cmd::import_tarn_cs, "Import Tarn-CS data ...\tCtrl+F2",
                "Import Tarn-CS data file on SD card"),
           item(cmd::transfer, "&Transfer...\tShift+F2", "transfer data from instrument"),
           item(cmd::open_data, "&Open *.RHM && *.trx file(s)...\tF3",
                "open *.TRX file(s) , load them to memory..."),
           item(cmd::import_ascii, "Import &ASCII file...\tF4", "Import from other text file ..."),
           item(cmd::import_fpc, "Import *.&fpc file(s)...", "Import DVX instrument *.fpc files"),
           separator(),
           item(cmd::save_as, "&Save as...\tCtrl+S", "save data in memory to *.TRX file"),
           separator(), item(cmd::exit, "E&xit\tF12", "exit program")}),
      popup(cmd::menu_data_sheet, "&Data Sheet", "Option for data sheet",
            {item(cmd::save_sheet_change, "&Save change\tF5", "save change of data sheet"),
             item(cmd::select_columns, "Select &Column...\tF10", "Select column to display..."),
             separator(), item(cmd::statistics, "S&tatistical...", "statistical in the line..."),
             separator(),
             popup(cmd::menu_remove, "&Remove point(s)", "remove point(s) in the line",
                   {item(cmd::remove_selected, "&Selected", "delete selected point(s)"),
                    item(cmd::condition_deletion, "&Condition Deletion...",
                         "Delete station(s) according to conditions")}),
             item(cmd::moving_average, "&Moving average filter...", "filte in the line"),
             item(cmd::spike_remove, "S&pike Remove...", "remove the spike..."),
             item(cmd::fill_range, "&Fill Range...", "Fill range with..."),
             item(cmd::decimate, "D&ecimate...", "decimate..."),
             popup(cmd::menu_sort, "S&ort", "sort in the line",
                   {item(cmd::sort_by_position, "by position", "sort by position"),
                    item(cmd::sort_by_field, "by field", "sort by field"),
                    item(cmd::sort_by_gradient, "by gradient", "sort by gradient"),
                    item(cmd::sort_by_time, "by time", "sort by time")}),
             item(cmd::average_same_points, "&Average same point",
                  "average the point(s) which same position"),
             item(cmd::convert_single, "Convert to Single &Data...",
                  "convert AutoData to Single Data")},
            true),
      popup(cmd::menu_plot, "&Graphe Plot", "Option for Graphe plot",
            {item(cmd::plot_field, "Field", "", true, true),
             item(cmd::plot_gradient, "Gradient", "", true),
             item(cmd::plot_diurnal, "Diurnal Corrected", "", true),
             item(cmd::plot_error, "Error", "", true), item(cmd::plot_gps_z, "GPS Z", "", true),
             separator(),
             item(cmd::plot_polyline, "&Polyline + Marker", "plot polyline curve with marker", true,
                  true),
             item(cmd::plot_spline, "&Spline curve", "", true), separator(),
             item(cmd::interpolate_selected, "Interpolation selected point\tCtrl+D",
                  "Interpolation selected point"),
             separator(),
             item(cmd::plot_save_image, "Save to &Image...", "save the graphe to image file"),
             item(cmd::plot_copy, "&Copy to clipboard", "copy the graphe to Windows clipboard")},
            true),
      popup(cmd::menu_tools, "&Tools", "Tools for calc",
            {item(cmd::diurnal_correction, "&Diurnal Correction...\tF6",
                  "Correction for the diurnal variations of the Earth main magnetic field."),
             item(cmd::susceptibility, "Magnetic susceptibility...\tF7",
                  "Calc Magnetic susceptibility")}),
      popup(cmd::menu_language, "&Language", "change the language of TRX-Flux",
            {item(cmd::english, "English", "English", true, true)}),
      popup(cmd::menu_help, "&Help", "Help Options",
            {item(cmd::check_update, "&Check Update...", "check and update NEW version online !"),
             item(cmd::about, "&About TRX-Flux...\tF1",
                  "Displays information, version and copyright")}),
  };
  // Each binding repeats a key name that a menu item shows after its tab, for example "Ctrl+D" for
  // interpolate_selected, so a key change has to be made in both places.
  d.accelerators = {{"F2", cmd::import_tarn},
                    {"Ctrl+F2", cmd::import_tarn_cs},
                    {"Shift+F2", cmd::transfer},
                    {"F3", cmd::open_data},
                    {"F4", cmd::import_ascii},
                    {"Ctrl+S", cmd::save_as},
                    {"F12", cmd::exit},
                    {"F5", cmd::save_sheet_change},
                    {"Ctrl+D", cmd::interpolate_selected},
                    {"F6", cmd::diurnal_correction},
                    {"F7", cmd::susceptibility},
                    {"F1", cmd::about}};
  d.toolbar.button_width = 32;
  d.toolbar.button_height = 32;
  // Three entries are 0 rather than a command id, leaving nine commands: the five file commands,
  // delete_line (which has no menu item), the two tools and About.
  d.toolbar.commands = {cmd::import_tarn,
                        cmd::open_data,
                        cmd::import_ascii,
                        cmd::import_fpc,
                        cmd::save_as,
                        0,
                        cmd::delete_line,
                        0,
                        cmd::diurnal_correction,
                        cmd::susceptibility,
                        0,
                        cmd::about};
  // The strip is built from the finished command list and the 32-pixel button size. It must come
  // after commands is set and be rebuilt if either changes.
  d.toolbar.strip = toolbar_strip(d.toolbar.commands, 32);
  return d;
}

}  // namespace trx
