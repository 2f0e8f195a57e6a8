// TRX-Flux's built-in English string table.
#include "resources/main/strings/strings.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace trx {

namespace {

// One table row: a string id and its English text. The views point at string literals, which live
// for the whole program, so returned views never dangle. Ids group by range: 1..39 are menu texts
// and 301..339 the status-bar prompts of the same commands. A prompt id is the text id + 300, e.g.
// 4 "&Save as..." and 304 "save data in memory to *.TRX file". Then come 2001.. channel list and
// About, 3001.. tree roots, 6001.. dialog 106, 9001.. titles and messages, and 40004.. tool-bar
// tips.
struct Entry {
  int id;
  std::string_view text;
};

// Sorted by id.
constexpr Entry table[] = {
    // Menu texts of the 39 commands the language texts replace (ids 1..39), in their order.
    {1, "&File"},
    {2, "&Transfer...\tShift+F2"},
    {3, "&Open *.RHM && *.trx file(s)...\tF3"},
    {4, "&Save as...\tCtrl+S"},
    {5, "E&xit\tF12"},
    {6, "&Data Sheet"},
    {7, "&Save change\tF5"},
    {8, "&Remove point(s)"},
    {9, "&Selected"},
    {10, "&Condition Deletion..."},
    {11, "&Moving average filter..."},
    {12, "S&ort"},
    {13, "by position"},
    {14, "by field"},
    {15, "by gradient"},
    {16, "by time"},
    {17, "&Average same point"},
    {18, "&Graphe Plot"},
    {19, "&Polyline + Marker"},
    {20, "&Spline curve"},
    {21, "Save to &Image..."},
    {22, "&Copy to clipboard"},
    {23, "&Tools"},
    {24, "&Diurnal Correction...\tF6"},
    {25, "&Help"},
    {26, "&About TRX-Flux...\tF1"},
    {27, "Import &ASCII file...\tF4"},
    {28, "Magnetic susceptibility...\tF7"},
    {29, "Import *.&fpc file(s)..."},
    {30, "&Check Update..."},
    {31, "Import Tarn data ...\tF2"},
    {32, "Convert to Single &Data..."},
    {33, "Select &Column...\tF10"},
    {34, "Import Tarn-CS data ...\tCtrl+F2"},
    {35, "S&tatistical..."},
    {36, "S&pike Remove..."},
    {37, "&Fill Range..."},
    {38, "D&ecimate..."},
    {39, "Interpolation selected point\tCtrl+D"},
    // Status-bar prompts of the same commands (ids 301..339).
    {301, "File IO"},
    {302, "transfer data from instrument"},
    {303, "open *.TRX file(s) , load them to memory..."},
    {304, "save data in memory to *.TRX file"},
    {305, "exit program"},
    {306, "Option for data sheet"},
    {307, "save change of data sheet"},
    {308, "remove point(s) in the line"},
    {309, "delete selected point(s)"},
    {310, "Delete station(s) according to conditions"},
    {311, "filte in the line"},
    {312, "sort in the line"},
    {313, "sort by position"},
    {314, "sort by field"},
    {315, "sort by gradient"},
    {316, "sort by time"},
    {317, "average the point(s) which same position"},
    {318, "Option for Graphe plot"},
    {319, "plot polyline curve with marker"},
    {320, "plot spline curve"},
    {321, "save the graphe to image file"},
    {322, "copy the graphe to Windows clipboard"},
    {323, "Tools for calc"},
    {324, "Correction for the diurnal variations of the Earth main magnetic field."},
    {325, "Help Options"},
    {326, "Displays information, version and copyright"},
    {327, "Import from other text file ..."},
    {328, "Calc Magnetic susceptibility"},
    {329, "Import DVX instrument *.fpc files"},
    {330, "check and update NEW version online !"},
    {331, "Import Tarn data file on SD card"},
    {332, "convert AutoData to Single Data"},
    {333, "Select column to display..."},
    {334, "Import Tarn-CS data file on SD card"},
    {335, "statistical in the line..."},
    {336, "remove the spike..."},
    {337, "Fill range with..."},
    {338, "decimate..."},
    {339, "Interpolation selected point"},
    {399, "Delete select line"},
    // Channel list and About box.
    {2001, "M,Date,Time,Line,Pos,Latitude,Longitude,GPS_X,GPS_Y,GPS_Z,Field,CorrD,Err,A,D,Grad,Note"},
    {2002, "About TRX-Flux"},
    // Tree root items.
    {3001, "Single Data"},
    {3002, "Basis Data"},
    // Degree entry (dialog 106).
    {6001, "Degree Entry"},
    {6002, "Degrees"},
    {6003, "&OK"},
    // Title, status bar and messages.
    {9001, "Velmorande"},
    {9002, "Ready"},
    {9003, "Confirm Exit TRX-Flux?"},
    {9004, "Confirm"},
    {9005, "Bitmap file(*.bmp)|*.bmp|PC Paintbrush(*.pcx)|*.pcx|Portable Network Graphics(*.png)|*.png|"},
    {9006, "Select image file"},
    {9007, "Mag Text files(*.TRX)|*.TRX|"},
    {9008, "Mag files(*.TRX,*.RHM)|*.TRX;*.RHM;*.TRXB|"},
    {9009, "Reading data..."},
    {9010, "Open serial port..."},
    {9011, "Wait response..."},
    {9012, "OK"},
    {9018, "WMM Parameter"},
    {9019, "WMM Parameter ( wmm.cof file not found! )"},
    {9020, "You have no basis data at :"},
    {9021, "Error"},
    {9023, "Should Diurnal Corrected data be used ?"},
    {9024, "Confirm Exit ? Your MagSusc data will be loss !!"},
    {9025, "Import From Line"},
    {9026, "Cancel"},
    {9027, "Csv files(*.csv)|*.csv|"},
    {9028, "no *.fpc file"},
    {9029, "file(s) in the folder:"},
    {9030, "file(s) to be import:"},
    {9031, "%s / %s imported , %s error(s) !"},
    {9032, "ASCII file(*.txt)|*.txt|XYZ,DAT,CSV file|*.xyz;*.dat;*.csv|All file(*.*)|*.*|"},
    {9033, "Selected Header line is not appropriate.\nCheck Header Delimeters!"},
    {9034, "On the \" %s \" settings is not reasonable"},
    {9035, "Line: %s , channel %s format error !"},
    {9036, "Import complete , for %s / %s , %s error(s)."},
    {9037, "TRX-Flux format files(*.trxfmt)|*.trxfmt|"},
    {9038, "File format error !"},
    {9039, "Tarn data files(*.trn)|*.trn|"},
    {9040, "Number of Pos: %s"},
    {9041, "Tarn-CS data files(*.ndx)|*.ndx|"},
    {9042, "Mag Binary files(*.TRXB)|*.TRXB|"},
    {9043, "%d Spike(s) has been removed!"},
    {9044, "This tool requires you to select a range on the Plot.\n\nYou can hold on Ctrl / Ctrl+shift and click point to select the range."},
    // Tool-bar tips by command id.
    {40004, "Import from other text file"},
    {40005, "Open .TRX file(s)"},
    {40006, "Save to .TRX"},
    {40021, "Correction for the diurnal variations of the Earth main magnetic field."},
    {40032, "about TRX-Flux"},
    {40035, "Calc Magnetic susceptibility"},
    {40036, "Import DVX instrument *.fpc files"},
    {40038, "Import Tarn binary file *.trn from SD card"},
    {40102, "Delete select line"},
};

// Evaluated at compile time: each id must be strictly greater than the one before. That gives both
// the ascending order lower_bound needs and the absence of duplicates.
constexpr bool sorted_unique() {
  for (std::size_t i = 1; i < std::size(table); ++i) {
    // Equal neighbours fail too (>=), so two rows with one id, e.g. 9012 twice, stop the build
    // instead of leaving one text unreachable.
    if (table[i - 1].id >= table[i].id) return false;
  }
  return true;
}
// A new row placed out of order is caught here at compile time rather than showing up as a failed
// lookup at run time.
static_assert(sorted_unique(), "the string table must be sorted by id without duplicates");

}  // namespace

// Binary search over the sorted table. Returns the text for id, or nullopt when no row has that
// id, which includes ids between the ranges and zero or negative ids.
std::optional<std::string_view> builtin_text(int id) {
  // lower_bound gives the first row whose id is not less than id: for 40 that is row 301, for 9012
  // the row 9012 itself.
  const auto* it = std::lower_bound(std::begin(table), std::end(table), id,
                                    [](const Entry& e, int v) { return e.id < v; });
  // Reaching the end (any id above 40102) or landing on a larger id means the id is absent: 40
  // meets 301 and gets nullopt.
  if (it == std::end(table) || it->id != id) return std::nullopt;
  // The view refers into the constant table, so it stays valid for the program's lifetime.
  return it->text;
}

}  // namespace trx
