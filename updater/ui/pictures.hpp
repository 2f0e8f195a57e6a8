#pragma once
// The updater's built-in pictures that more than one window shows: the application icon (141)
// and the administrator shield (174). Painted on each call.
// Thread rule: GUI thread only (the icon is a pixmap). Ownership: the caller's copy.
// Failure: none.

#include <QIcon>
#include <QImage>

namespace frelvane {

// Icon 141: a blue disc with a white arrow pointing down (windows and the tray).
QIcon AppIcon();

// Bitmap 174, 128 x 128: a blue shield with a yellow exclamation mark on a light ground.
QImage AdminPicture();

}  // namespace frelvane
