// The registry of dialog declarations.
#include "kit/decl.hpp"

#include <map>

namespace kit {
namespace {
// Built on first use, so register_dialog can run before main.
std::map<int, const DialogDecl*>& table() {
  static std::map<int, const DialogDecl*> t;
  return t;
}
}  // namespace

// Only the address is kept, so decl must outlive its lookups.
void register_dialog(const DialogDecl& decl) { table()[decl.id] = &decl; }

// nullptr for an id never registered.
const DialogDecl* find_dialog_decl(int id) {
  auto it = table().find(id);
  return it == table().end() ? nullptr : it->second;
}

}  // namespace kit
