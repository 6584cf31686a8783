#pragma once
#include <string>

class XmlObject;

// What the host and the component both decide from the settings of Initialize, by one
// reading: which persistence file they name, and whether the component is restored
// from it.

// The settings' "persistentFilename", empty when none; of names that differ only in
// letter case, the value the settings parser keeps (the last).
std::string PersistentFilename(const XmlObject& settings);

// Whether Initialize restores the component from the file at path instead of making a
// new one: when path names a regular file (through links) or something this user
// cannot look at (a directory on the way it may not search), so that a saved state
// that cannot be read fails Initialize and is never overwritten by a new component's.
// False for an empty path, nothing there, a device or a FIFO (which take a save and
// hold none) and a directory (which a save refuses).
bool RestoresFrom(const std::string& path);
