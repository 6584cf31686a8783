#include "pci/hotplugdatafile.h"

#include <algorithm>
#include <exception>

#include "common/foundation/debuglog.h"
#include "common/foundation/fileexists.h"
#include "common/foundation/textutil.h"
#include "common/testframework/intparse.h"
#include "common/testframework/testcomponent.h"

const std::string& HotplugDataFilePath()
{
    static const std::string path = GetWriteDirectory() + "/pcihotplug.xml";
    return path;
}

std::string HotplugControllerEntryName(int controller)
{
    return FormatString("pciHotplugController%d", controller);
}

std::string HotplugSlotEntryName(int slot)
{
    return kHotplugSlotEntryPrefix + std::to_string(slot);
}

XmlObject HotplugStructure(const std::string& name, const std::string& caption)
{
    XmlObject structure;
    structure.SetName("structure");
    structure.SetAttribute("name", name);
    structure.SetAttribute("caption", caption);
    return structure;
}

bool LoadHotplugDataFile(XmlObject& root)
{
    const std::string& path = HotplugDataFilePath();
    if (!fileExists(path))
        return false;
    try {
        if (root.Load(path))
            return true;
        LogMessage("hotplug: %s could not be read.\n", path.c_str());
    } catch (const std::exception& error) {
        LogMessage("hotplug: %s does not parse: %s\n", path.c_str(), error.what());
    }
    root.Clear();
    return false;
}

std::vector<std::int32_t> HotplugSlotNumbers(const XmlObject& root)
{
    const std::string prefix = kHotplugSlotEntryPrefix;
    std::vector<std::int32_t> numbers;
    for (auto child = root.ChildrenBegin(); child != root.ChildrenEnd(); ++child) {
        const std::string name = child->GetAttribute("name");
        if (child->GetName() != "structure" || name.rfind(prefix, 0) != 0)
            continue;
        const std::optional<std::int32_t> number = ParseWholeInt32(name.substr(prefix.size()));
        if (number && *number >= 1 && *number <= kMostHotplugSlots && name == HotplugSlotEntryName(*number))
            numbers.push_back(*number);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

const XmlObject* FindHotplugEntry(const XmlObject& root, const std::string& name)
{
    for (auto child = root.ChildrenBegin(); child != root.ChildrenEnd(); ++child)
        if (child->GetName() == "structure" && child->GetAttribute("name") == name)
            return &*child;
    return nullptr;
}

std::optional<std::string> HotplugEntryValue(const XmlObject& entry, const std::string& property)
{
    for (auto child = entry.ChildrenBegin(); child != entry.ChildrenEnd(); ++child)
        if (child->GetName() == "property" && child->GetAttribute("name") == property)
            return child->GetAttribute("value");
    return std::nullopt;
}

std::string HotplugEntryText(const XmlObject& entry, const std::string& property)
{
    return HotplugEntryValue(entry, property).value_or("");
}
