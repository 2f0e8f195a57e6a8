// The shared controls of the range tools' declarations.
#include "resources/main/dialogs/rangecontrols.hpp"

#include <utility>

#include "resources/main/dialogs/dialog122.hpp"

namespace trx {

namespace ids = range_ids;
using kit::Kind;

namespace {

// "All" is greyed only through its state, so it stays in the radio group. "Range" is the ticked
// radio either way, so a tool passing all_enabled = false never starts with a disabled choice
// selected.
std::vector<kit::ControlDecl> range_group(bool all_enabled) {
  const int all_state = all_enabled ? kit::state_enabled : kit::state_disabled;
  // The from and to fields are the same 40-wide integer field in row 1 of the range group, limited
  // to first_record..last_record (1..9999999). Columns 1 and 2 put them right of the label.
  const auto number = [](int id, int col) {
    return kit::ControlDecl{.id = id,
                            .kind = Kind::IntField,
                            .row = 1,
                            .col = col,
                            .box = ids::range_group,
                            .min = ids::first_record,
                            .max = ids::last_record,
                            .width = 40};
  };
  return {
      {.id = ids::range_group, .kind = Kind::GroupBox, .text = "Data Range", .row = 0, .col = 0},
      {.id = ids::all_radio,
       .kind = Kind::Radio,
       .text = "All",
       .row = 0,
       .col = 0,
       .box = ids::range_group,
       .state = all_state},
      {.id = ids::range_radio,
       .kind = Kind::Radio,
       .text = "Range",
       .row = 0,
       .col = 1,
       .box = ids::range_group,
       .group = ids::all_radio,
       .check = 1},
      {.id = ids::from_to_label,
       .kind = Kind::Label,
       .text = "From - To",
       .row = 1,
       .col = 0,
       .box = ids::range_group},
      number(ids::from_field, 1),
      number(ids::to_field, 2),
  };
}

std::vector<kit::ControlDecl> channel_group(bool gps_xy_enabled) {
  static const char* const texts[] = {"Field", "Gradient", "CorrDur", "GPSX", "GPSY", "GPSZ"};
  std::vector<kit::ControlDecl> c{{.id = ids::channel_group,
                                   .kind = Kind::GroupBox,
                                   .text = "Data Channel",
                                   .row = 0,
                                   .col = 1}};
  // Lays the six channel radios out in two columns of three: index i goes to row i % 3 and column
  // i / 3, so i = 4 (GPSY) lands in row 1, column 1. texts[] must follow channel_radios' order,
  // which puts CorrDur third. The first radio opens the group (.group 0) and is ticked; the rest
  // join it through field_radio.
  for (int i = 0; i < 6; ++i) {
    const int id = ids::channel_radios[i];
    // GPS X and Y are picked by id rather than index, so which radios grey does not depend on
    // their position in channel_radios.
    const bool gps_xy = id == ids::gpsx_radio || id == ids::gpsy_radio;
    c.push_back({.id = id,
                 .kind = Kind::Radio,
                 .text = texts[i],
                 .row = i % 3,
                 .col = i / 3,
                 .box = ids::channel_group,
                 .group = i == 0 ? 0 : ids::field_radio,
                 .state = gps_xy && !gps_xy_enabled ? kit::state_disabled : kit::state_enabled,
                 .check = i == 0 ? 1 : 0});
  }
  return c;
}

}  // namespace

std::vector<kit::ControlDecl> range_tool_controls(bool all_enabled, bool gps_xy_enabled) {
  // The range group comes first, then the channel group.
  return joined({range_group(all_enabled), channel_group(gps_xy_enabled)});
}

std::vector<kit::ControlDecl> range_tool_buttons(std::string run_text, int row) {
  // Run and Cancel keep ids 1 and 2 in every tool that uses this, whatever the run text.
  return {{.id = ids::run, .kind = Kind::DefaultButton, .text = std::move(run_text), .row = row},
          {.id = ids::cancel, .kind = Kind::PushButton, .text = "Cancel", .row = row, .col = 1}};
}

std::vector<kit::ControlDecl> joined(std::vector<std::vector<kit::ControlDecl>> parts) {
  std::vector<kit::ControlDecl> all;
  // Copies each part's elements after those of the previous parts; an empty list or empty parts
  // add nothing.
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

}  // namespace trx
