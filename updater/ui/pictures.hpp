#pragma once
// The updater's built-in pictures that more than one window shows: the application icon (141).
// Painted on each call.
// Thread rule: GUI thread only (the icon is a pixmap). Ownership: the caller's copy.
// Failure: none.

#include <QIcon>

namespace frelvane {

// Icon 141: a blue disc with a white arrow pointing down (windows and the tray).
QIcon AppIcon();

}  // namespace frelvane
