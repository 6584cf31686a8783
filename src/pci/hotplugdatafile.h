#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/foundation/xmlobject.h"

// The hot-plug data file "pcihotplug.xml" in the writable directory: the controllers and
// slots the controller discovery found. Every later hot-plug operation loads it again.
// Root "structure" entries are named "pciHotplugControllerC" (C from 1), "pciHotplugSlotS"
// (S from 1, across all controllers), "numberOfControllers" and "numberOfSlots"; each holds
// "property" elements with name, caption and value.

// The file's path, formed once.
const std::string& HotplugDataFilePath();

inline constexpr char kHotplugSlotEntryPrefix[] = "pciHotplugSlot";
// The most slots the controllers of one discovery can have: a controller counts its
// slots in four bits, and the scan reaches the 8192 functions of buses 0 to 31.
inline constexpr std::int32_t kMostHotplugSlots = 15 * 32 * 32 * 8;
std::string HotplugControllerEntryName(int controller);
std::string HotplugSlotEntryName(int slot);

// An element "structure" with the name and caption attributes.
XmlObject HotplugStructure(const std::string& name, const std::string& caption);

// Loads the file into root; false when it does not exist or does not load (logged).
bool LoadHotplugDataFile(XmlObject& root);

// The numbers s of the root's entries "pciHotplugSlotS", ascending and each once; a
// number beyond kMostHotplugSlots names no slot.
std::vector<std::int32_t> HotplugSlotNumbers(const XmlObject& root);

// The root's child "structure" named name, or null.
const XmlObject* FindHotplugEntry(const XmlObject& root, const std::string& name);
// The value attribute of the entry's property, empty when it has none; nothing when the
// entry has no such property.
std::optional<std::string> HotplugEntryValue(const XmlObject& entry, const std::string& property);
// The same, an empty text for a missing property.
std::string HotplugEntryText(const XmlObject& entry, const std::string& property);
