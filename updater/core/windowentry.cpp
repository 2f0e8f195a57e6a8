/*
 * Loads the window library on demand and keeps the outcome. The constructor gives the folder a
 * trailing slash. The first Entry() call, under the mutex, runs Load once: it opens the full path,
 * resolves the entry symbol, and checks the version and the required pointers. The entry, or the
 * reason in error_, is then answered to every later call, so a failed load is not retried.
 */
#include "updater/core/windowentry.hpp"

#include <dlfcn.h>

#include <cstdlib>

namespace frelvane {

bool DisplayAvailable() {
  // Any one of the three variables with a non-empty value counts; a variable set to an empty value
  // is treated as absent.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

WindowLibrary::WindowLibrary(std::string folder) : folder_(std::move(folder)) {
  // An empty folder stays empty so that Load can refuse it; "/opt/app" becomes "/opt/app/".
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

WindowLibrary::~WindowLibrary() {
  if (entry_ && entry_->endApplication) entry_->endApplication();
}

std::string WindowLibrary::path() const { return folder_ + kWindowLibraryFile; }

const WindowEntry* WindowLibrary::Entry() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!tried_) {
    tried_ = true;
    Load();
  }
  return entry_;
}

std::string WindowLibrary::error() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

void WindowLibrary::Load() {
  // A full path: the library beside the program, never one found on a search path.
  const std::string file = path();
  if (folder_.empty() || folder_.front() != '/') {
    error_ = "cannot load the window library: the program's folder is unknown";
    return;
  }
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    error_ = "cannot load the window library " + file + ": " + (why ? why : "unknown error");
    return;
  }
  auto* function = reinterpret_cast<WindowEntryFunction*>(::dlsym(handle, kWindowEntrySymbol));
  const WindowEntry* entry = function ? function() : nullptr;
  // Only makePrompter, showInstaller and endApplication are required here; the other pointers may
  // still be null, so callers test them before calling.
  if (!entry || entry->version != kWindowEntryVersion || !entry->makePrompter ||
      !entry->showInstaller || !entry->endApplication) {
    error_ = "the window library " + file + " does not fit this program";
    ::dlclose(handle);
    return;
  }
  entry_ = entry;  // the handle stays open until the process ends
}

}  // namespace frelvane
