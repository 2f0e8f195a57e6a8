#pragma once
// What every part of the updater works with: the configuration, the update list, the macro
// folders, the language, the message boxes, the registry of windows and hosts, the clock and the
// run's stop request. The program fills one context and each part's services take it whole (every
// `*Services` struct derives from it), so the wiring copies one struct instead of eight fields a
// part.
// A part uses the fields it needs and ignores the rest; each services struct says which of them
// may be null and what null means there.
// Thread rule: a plain value; the objects it points to state their own rules.
// Ownership: points to objects the program owns, which outlive every part built from it.

#include "updater/core/paths.hpp"

namespace frelvane {

class CLanguage;
class Config;
class DownLoadList;
class IClock;
class IPrompter;
class Notifier;
class StopRequest;

struct ServiceContext {
  Config* config = nullptr;
  DownLoadList* list = nullptr;
  MacroFolders folders;
  const CLanguage* language = nullptr;
  IPrompter* prompter = nullptr;
  Notifier* notifier = nullptr;
  IClock* clock = nullptr;
  // Set when the user cancels or closes the update window: the download and the single windows'
  // worker end at it. Null: nothing stops the work.
  StopRequest* stop = nullptr;
};

// Services of a part with the given context and every part-specific field at its default.
template <class Services>
Services WithContext(const ServiceContext& context) {
  Services services;
  static_cast<ServiceContext&>(services) = context;
  return services;
}

}  // namespace frelvane
