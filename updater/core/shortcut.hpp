#pragma once
// Shortcuts of the updater as freedesktop ".desktop" files: the program, its working folder, an
// icon. A link name ending in ".lnk" ends in ".desktop" instead; any other name without
// ".desktop" gets it appended.
// Thread rule: pure functions apart from the file written by CreateShortcut.
// Failure: CreateShortcut returns false when the program is missing, a text cannot be written
// into the file (a line break in it), or the file cannot be written.

#include "updater/core/seams.hpp"

#include <optional>
#include <string>

namespace frelvane {

// The file name a shortcut path gets.
std::string DesktopFileName(const std::string& linkPath);

// Quotes one argument for the Exec key (the desktop-entry quoting rules plus the string escape).
std::string QuoteExecArgument(const std::string& argument);

// The text of the desktop file; nullopt when a text holds a line break or a control character.
std::optional<std::string> DesktopEntryText(const std::string& target,
                                            const std::string& workingFolder,
                                            const std::string& name, const std::string& icon,
                                            int iconIndex);

// Writes the desktop file for target (which must exist), creating its folders. The icon is
// written only when it is not empty and exists.
bool CreateShortcut(const std::string& target, const std::string& workingFolder,
                    const std::string& linkPath, const std::string& icon, int iconIndex,
                    FileSystem& fs = FileSystem::Real());

}  // namespace frelvane
