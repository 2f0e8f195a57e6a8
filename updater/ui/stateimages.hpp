#pragma once
// The row pictures of the updater's lists, 16 x 16 each, by index: 0 red cross (failed), 1 speech
// bubble (message), 2 person (user or process), 3 padlock (locked file), 4 arrow (waiting),
// 5 magnifier (checking), 6 download arrows (downloading), 7 tick (done), 8 download started and
// 9 to 23 download progress in sixteenths (8 + n for n of 16 done). Painted once, on first use,
// as images rather than pixmaps, so that nothing of the display outlives the application.
// Thread rule: GUI thread only. Ownership: process-wide.
// Failure: an index outside 0..23 gives a null image.

#include <QImage>

namespace frelvane {

inline constexpr int kStateImageCount = 24;

QImage StateImage(int index);

}  // namespace frelvane
