// The list of TRX-Flux's declared dialogs.
#include "resources/main/dialogs/dialogs.hpp"

namespace trx {

void register_main_dialogs() {
  // Each dialogNNN() call builds its static declaration on first use, so this loop constructs all
  // twenty and passes each to kit::register_dialog in list order.
  for (const kit::DialogDecl* d :
       {&dialog100(), &dialog101(), &dialog103(), &dialog104(), &dialog105(),
        &dialog106(), &dialog108(), &dialog109(), &dialog110(), &dialog111(),
        &dialog114(), &dialog115(), &dialog118(), &dialog119(), &dialog120(),
        &dialog121(), &dialog122(), &dialog124(), &dialog125(), &dialog126()})
    kit::register_dialog(*d);
}

}  // namespace trx
