// Dialog 119: conversion to single data. Line number, first position and step of the new
// survey line's stations, and the last position they reach.
#include "resources/main/dialogs/dialog119.hpp"

#include "resources/main/dialogs/dialogs.hpp"

namespace trx {

// Returns the declaration of dialog 119, built once on the first call.
const kit::DialogDecl& dialog119() {
  using kit::Kind;
  namespace ids = single_ids;
  // Line and Pos From accept -99999 to 99999, and Pos Step accepts -100 to 100, so a negative step
  // numbers the stations downward. Pos To is a read-only field with no range of its own, so its
  // value is set by code rather than typed. OK is the default button, so Enter confirms.
  static const kit::DialogDecl d{
      .id = ids::dialog,
      .title = "Convert to Single Data",
      .controls = {
          {.id = ids::count_label,
           .kind = Kind::Label,
           .text = "Number of Pos: ",
           .row = 0,
           .col = 0,
           .col_span = 2},
          {.id = ids::line_label, .kind = Kind::Label, .text = "Line:", .row = 1, .col = 0},
          {.id = ids::line,
           .kind = Kind::IntSpinner,
           .row = 1,
           .col = 1,
           .min = -99999,
           .max = 99999},
          {.id = ids::from_label, .kind = Kind::Label, .text = "Pos From:", .row = 2, .col = 0},
          {.id = ids::from,
           .kind = Kind::IntSpinner,
           .row = 2,
           .col = 1,
           .min = -99999,
           .max = 99999},
          {.id = ids::step_label, .kind = Kind::Label, .text = "Pos Step:", .row = 3, .col = 0},
          {.id = ids::step, .kind = Kind::IntSpinner, .row = 3, .col = 1, .min = -100, .max = 100},
          {.id = ids::to_label, .kind = Kind::Label, .text = "Pos To:", .row = 4, .col = 0},
          {.id = ids::to,
           .kind = Kind::IntField,
           .row = 4,
           .col = 1,
           .state = kit::state_read_only},
          {.id = ids::ok, .kind = Kind::DefaultButton, .text = "&OK", .row = 5, .col = 0},
          {.id = ids::cancel, .kind = Kind::PushButton, .text = "&Cancel", .row = 5, .col = 1},
      }};
  // The static declaration outlives the call, so the reference stays valid.
  return d;
}

}  // namespace trx
