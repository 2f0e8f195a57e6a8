// TRX-Flux's dialog declarations: each file of this folder declares one dialog as a table for
// the kit's loader. GUI thread only; call once at start, before any dialog is loaded.
#pragma once

#include "kit/decl.hpp"

namespace trx {

// Registers every declared dialog with the kit. The declarations' format texts are written for
// the frame's format engine, which whoever starts the kit installs as its number format
// (kit::set_number_format(&trx::format_field_number)) before a dialog shows a number.
void register_main_dialogs();

const kit::DialogDecl& dialog100();
const kit::DialogDecl& dialog101();
const kit::DialogDecl& dialog103();
const kit::DialogDecl& dialog104();
const kit::DialogDecl& dialog105();
const kit::DialogDecl& dialog106();
const kit::DialogDecl& dialog108();
const kit::DialogDecl& dialog109();
const kit::DialogDecl& dialog110();
const kit::DialogDecl& dialog111();
const kit::DialogDecl& dialog114();
const kit::DialogDecl& dialog115();
const kit::DialogDecl& dialog118();
const kit::DialogDecl& dialog119();
const kit::DialogDecl& dialog120();
const kit::DialogDecl& dialog121();
const kit::DialogDecl& dialog122();
const kit::DialogDecl& dialog124();
const kit::DialogDecl& dialog125();
const kit::DialogDecl& dialog126();

// The export pop-up menu of dialog 111.
const kit::MenuDecl& magsusc_export_menu();

}  // namespace trx
