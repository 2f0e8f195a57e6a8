// The main window's menu bar, accelerators and tool bar.
#include "resources/main/menus/menus.hpp"

#include "resources/main/artwork/artwork.hpp"

namespace trx {
namespace {

using kit::MenuItemDecl;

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

MenuItemDecl separator() {
  MenuItemDecl m;
  m.separator = true;
  return m;
}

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

const MenuBitmapRow menu_bitmap_table[12] = {
    {1, 40038, 40038}, {1, 40005, 40005}, {1, 40004, 40004}, {1, 40036, 40036},
    {1, 40006, 40006}, {1, 40007, 40007}, {1, 40034, 40034}, {4, 40021, 40021},
    {6, 40037, 40037}, {6, 40032, 40032}, {4, 40035, 40035}, {1, 40045, 40045},
};

kit::MainWindowDecl main_window_decl() {
  kit::MainWindowDecl d;
  d.title = "TRX-Flux Main Window";
  d.menu.id = 1;
  d.menu.items = {
      popup(40031, "&File", "File IO",
            {item(40038, "Import Tarn data ...\tF2", "Import Tarn data file on SD card"),
             item(40045, "Import Tarn-CS data ...\tCtrl+F2", "Import Tarn-CS data file on SD card"),
             item(40034, "&Transfer...\tShift+F2", "transfer data from instrument"),
             item(40005, "&Open *.RHM && *.trx file(s)...\tF3",
                  "open *.TRX file(s) , load them to memory..."),
             item(40004, "Import &ASCII file...\tF4", "Import from other text file ..."),
             item(40036, "Import *.&fpc file(s)...", "Import DVX instrument *.fpc files"),
             separator(), item(40006, "&Save as...\tCtrl+S", "save data in memory to *.TRX file"),
             separator(), item(40007, "E&xit\tF12", "exit program")}),
      popup(40003, "&Data Sheet", "Option for data sheet",
            {item(40019, "&Save change\tF5", "save change of data sheet"),
             item(40044, "Select &Column...\tF10", "Select column to display..."), separator(),
             item(40015, "S&tatistical...", "statistical in the line..."), separator(),
             popup(40020, "&Remove point(s)", "remove point(s) in the line",
                   {item(40026, "&Selected", "delete selected point(s)"),
                    item(40027, "&Condition Deletion...",
                         "Delete station(s) according to conditions")}),
             item(40013, "&Moving average filter...", "filte in the line"),
             item(40028, "S&pike Remove...", "remove the spike..."),
             item(40014, "&Fill Range...", "Fill range with..."),
             item(40046, "D&ecimate...", "decimate..."),
             popup(40009, "S&ort", "sort in the line",
                   {item(40022, "by position", "sort by position"),
                    item(40023, "by field", "sort by field"),
                    item(40025, "by gradient", "sort by gradient"),
                    item(40024, "by time", "sort by time")}),
             item(40012, "&Average same point", "average the point(s) which same position"),
             item(40039, "Convert to Single &Data...", "convert AutoData to Single Data")},
            true),
      popup(40016, "&Graphe Plot", "Option for Graphe plot",
            {item(40043, "Field", "", true, true), item(40040, "Gradient", "", true),
             item(40047, "Diurnal Corrected", "", true), item(40041, "Error", "", true),
             item(40042, "GPS Z", "", true), separator(),
             item(40017, "&Polyline + Marker", "plot polyline curve with marker", true, true),
             item(40018, "&Spline curve", "", true), separator(),
             item(40048, "Interpolation selected point\tCtrl+D", "Interpolation selected point"),
             separator(), item(40029, "Save to &Image...", "save the graphe to image file"),
             item(40030, "&Copy to clipboard", "copy the graphe to Windows clipboard")},
            true),
      popup(40010, "&Tools", "Tools for calc",
            {item(40021, "&Diurnal Correction...\tF6",
                  "Correction for the diurnal variations of the Earth main magnetic field."),
             item(40035, "Magnetic susceptibility...\tF7", "Calc Magnetic susceptibility")}),
      popup(40002, "&Language", "change the language of TRX-Flux",
            {item(40033, "English", "English", true, true)}),
      popup(40001, "&Help", "Help Options",
            {item(40037, "&Check Update...", "check and update NEW version online !"),
             item(40032, "&About TRX-Flux...\tF1", "Displays information, version and copyright")}),
  };
  d.accelerators = {{"F2", 40038},     {"Ctrl+F2", 40045}, {"Shift+F2", 40034}, {"F3", 40005},
                    {"F4", 40004},     {"Ctrl+S", 40006},  {"F12", 40007},      {"F5", 40019},
                    {"Ctrl+D", 40048}, {"F6", 40021},      {"F7", 40035},       {"F1", 40032}};
  d.toolbar.button_width = 32;
  d.toolbar.button_height = 32;
  d.toolbar.commands = {40038, 40005, 40004, 40036, 40006, 0, 40102, 0, 40021, 40035, 0, 40032};
  d.toolbar.strip = toolbar_strip(d.toolbar.commands, 32);
  return d;
}

}  // namespace trx
