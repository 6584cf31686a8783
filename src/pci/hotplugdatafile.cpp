/*
 * Reads the hot-plug data file and looks up its entries by name. Without an open
 * HotplugDataFileScope, WithHotplugEntry loads the file into a local tree for that one call. With
 * one, the first call loads the tree and its index into the scope, and later calls on that thread
 * reuse them. The innermost scope is held in a thread-local pointer, while the load counter is
 * atomic and shared by all threads.
 */
#include "pci/hotplugdatafile.h"

#include <algorithm>
#include <atomic>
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

namespace {

std::atomic<std::uint64_t> loads{0};
thread_local HotplugDataFileScope* openScope = nullptr;

}  // namespace

bool LoadHotplugDataFile(XmlObject& root)
{
    // Counted before the existence check, so attempts on a missing or unreadable file count as
    // well.
    ++loads;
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
    // Whatever a failed load left in the tree is dropped, so false comes with an empty root.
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
        // Comparing with the rebuilt name drops spellings that a later lookup by
        // HotplugSlotEntryName would miss: pciHotplugSlot07 is left out even if its digits parse
        // as 7.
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

HotplugEntries::HotplugEntries(const XmlObject& root)
{
    // The index points at root's children without copying them, so root must outlive it and keep
    // its children unchanged.
    for (auto child = root.ChildrenBegin(); child != root.ChildrenEnd(); ++child)
        if (child->GetName() == "structure")
            byName_.try_emplace(child->GetAttribute("name"), &*child);
}

const XmlObject* HotplugEntries::Find(const std::string& name) const
{
    const auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : found->second;
}

HotplugDataFileScope::HotplugDataFileScope() : previous_(openScope)
{
    // Scopes nest as a stack: each remembers the one it covers, so they must end in reverse order
    // on the thread that opened them.
    openScope = this;
}

HotplugDataFileScope::~HotplugDataFileScope()
{
    openScope = previous_;
}

bool WithHotplugEntry(const std::string& name, const std::function<void(const XmlObject&)>& use)
{
    HotplugDataFileScope* scope = openScope;
    // entries_ doubles as the loaded flag and is set after a successful load, so after a failure
    // the next call tries again.
    if (scope != nullptr && !scope->entries_) {
        if (!LoadHotplugDataFile(scope->root_))
            return false;
        scope->entries_.emplace(scope->root_);
    }
    XmlObject root;
    if (scope == nullptr && !LoadHotplugDataFile(root))
        return false;
    // Without a scope the entry belongs to the local root and dies with this call, so use must not
    // keep a reference to it.
    const XmlObject* entry = scope != nullptr ? scope->entries_->Find(name) : FindHotplugEntry(root, name);
    if (entry == nullptr)
        return false;
    use(*entry);
    return true;
}

std::uint64_t HotplugDataFileLoads()
{
    return loads;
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
