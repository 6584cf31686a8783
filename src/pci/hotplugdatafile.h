#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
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

// The root's "structure" children by name, the first of each name as FindHotplugEntry
// finds it: for a walk over every slot, which would search the root once per slot.
class HotplugEntries {
public:
    explicit HotplugEntries(const XmlObject& root);
    const XmlObject* Find(const std::string& name) const;

private:
    std::unordered_map<std::string, const XmlObject*> byName_;
};

// While one lives on a thread, the slot devices that thread describes read one load of
// the file instead of a load each: an identification describes every slot, and the file
// does not change meanwhile. A load that fails is not kept, so it is tried (and logged)
// again as without one.
class HotplugDataFileScope {
public:
    HotplugDataFileScope();
    ~HotplugDataFileScope();
    HotplugDataFileScope(const HotplugDataFileScope&) = delete;
    HotplugDataFileScope& operator=(const HotplugDataFileScope&) = delete;

private:
    friend bool WithHotplugEntry(const std::string&, const std::function<void(const XmlObject&)>&);
    XmlObject root_;
    std::optional<HotplugEntries> entries_;
    HotplugDataFileScope* previous_;
};

// Calls use with the file's entry of that name; false when the file does not load or has
// no such entry. Loads the file, or takes the open scope's load.
bool WithHotplugEntry(const std::string& name, const std::function<void(const XmlObject&)>& use);

// How many times the file was loaded in this process, for the cost checks of the tests.
std::uint64_t HotplugDataFileLoads();
// The value attribute of the entry's property, empty when it has none; nothing when the
// entry has no such property.
std::optional<std::string> HotplugEntryValue(const XmlObject& entry, const std::string& property);
// The same, an empty text for a missing property.
std::string HotplugEntryText(const XmlObject& entry, const std::string& property);
