#pragma once
// The error value of the updater core: success, or a message with its context (file, address).
// Thread rule: a value type. Nothing throws.

#include <string>
#include <utility>

namespace frelvane {

struct Status {
  bool ok = true;
  std::string message;  // what went wrong, naming the file or address concerned

  static Status Ok() { return {}; }
  static Status Error(std::string message) { return {false, std::move(message)}; }
  explicit operator bool() const { return ok; }
};

}  // namespace frelvane
