/*
 * Answers questions about PCI boards from two XML databases and, where a description is wanted,
 * from the sibling library's PCI summary. A lookup loads a fresh tree under that database's mutex
 * and passes it to a function ending in "In", which works only on the tree it is given. The
 * board-name functions chain such lookups, database first and summary second. Between calls only
 * the file names, their mutexes and the system directory are kept, so an edited database file is
 * seen by the next lookup.
 */
#include "common/pcinames/boarddatabase.h"

#include <cctype>
#include <cstdlib>

#include "common/foundation/textutil.h"
#include "common/hwaccess/driver.h"
#include "common/hwaccess/siblinglibrary.h"
#include "common/platform/mutex.h"

namespace {

constexpr std::uint32_t kLoadWaitMs = 9999;
const char* const kRootName = "NxBoardList";

struct Database {
    const char* fileName;
    Mutex mutex;
};

// A function-local static is built at first use, so a lookup made during another file's static
// initialisation still finds it ready. Each database has its own mutex, so loading one does not
// hold up the other.
Database& AllBoards()
{
    static Database database{"allboards.xml", {}};
    return database;
}

Database& PciBoards()
{
    static Database database{"pciboards.xml", {}};
    return database;
}

std::string& SystemDirectory()
{
    static std::string directory = "/veltro/utils";
    return directory;
}

XmlObject Load(Database& database)
{
    const std::string name = database.fileName;
    // The lock covers reading the file. The caller receives its own tree and searches it after the
    // lock is released.
    ScopedMutexLock lock(database.mutex, kLoadWaitMs);
    return LoadBoardDatabase({SystemDirectory() + "/" + name, "./" + name});
}

bool IsBoardList(const XmlObject& database)
{
    // The root's name is the only test of a load, because LoadBoardDatabase does not look at the
    // result of Load.
    return database.GetName() == kRootName;
}

// A property becomes a path step: anything but a plain element name could change what
// the query selects.
bool IsPlainName(const std::string& name)
{
    // An empty name would leave the query path ending in a slash.
    if (name.empty())
        return false;
    // The bytes are taken as unsigned because isalnum is undefined for negative values other than
    // EOF. "name" passes, while a slash, quote or bracket is refused.
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '.')
            return false;
    return true;
}

std::string LongId(const BoardIds& ids)
{
    // Vendor 0x1000, device 0x5D, subsystem vendor 0x1028 and subsystem 0x1F47 give
    // "1000005D10281F47"; the zero padding keeps each id at its fixed place.
    return FormatString("%04X%04X%04X%04X", ids.vendor, ids.device, ids.subVendor, ids.subsystem);
}

std::string ShortId(const BoardIds& ids)
{
    return FormatString("%04X%04X", ids.vendor, ids.device);
}

// The first "dev" of the section's first element whose "id" is exactly id (and which
// has the child `needed`, when one is named).
const XmlObject* DevIn(const XmlObject& database, const std::string& section, const std::string& id,
                       const char* needed = nullptr)
{
    // The pointer returned points into this tree, so it must not be used after the tree is gone.
    const XmlObject* list = database.SelectFirst(section);
    if (list == nullptr)
        return nullptr;
    // An element with the right id but without the needed child is passed over, so a later one
    // with the same id can still answer.
    for (auto dev = list->ChildrenBegin(); dev != list->ChildrenEnd(); ++dev)
        if (dev->CompareName("dev") == 0 && dev->GetAttribute("id") == id &&
            (needed == nullptr || dev->SelectFirst(needed) != nullptr))
            return &*dev;
    return nullptr;
}

// The summary number as hexadecimal, the whole text.
bool ParseHexId(const std::string& text, unsigned long& value)
{
    // strtoul itself would skip leading blanks and accept a sign; testing the first character
    // refuses " 10" and "-1".
    if (text.empty() || !std::isxdigit(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    value = std::strtoul(text.c_str(), &end, 16);
    // Any rest makes the text invalid: "10h" stops at the "h" and is refused.
    return *end == '\0';
}

bool PropertyIs(const XmlObject& function, const char* name, std::uint16_t id)
{
    unsigned long value = 0;
    // The comparison uses the full width, so "11000" does not match id 0x1000. Text that is not a
    // number matches nothing, not even id 0.
    return ParseHexId(function.GetProperty(name), value) && value == id;
}

bool SummaryDescription(const BoardIds& ids, bool full, std::string& text)
{
    // With the driver available the summary is not asked for, and text keeps what it held.
    if (dvmIsDriverAvailable())
        return false;
    return SummaryDescriptionIn(XmlObject(dvmGetPCISummary()), ids, full, text);
}

bool NameBySubsystem(const BoardIds& ids, std::string& text, bool fromAllBoards)
{
    text.clear();
    return dvmGetBoardNameBySubsystem(ids, text, fromAllBoards);
}

bool NameById(const BoardIds& ids, std::string& text, bool fromAllBoards)
{
    text.clear();
    return dvmGetBoardNameById(ids.vendor, ids.device, text, fromAllBoards);
}

}  // namespace

XmlObject LoadBoardDatabase(const std::vector<std::string>& paths)
{
    XmlObject tree;
    for (const std::string& path : paths) {
        // Each path starts from an empty tree, so nothing of a rejected file mixes with the next
        // one.
        tree = XmlObject();
        tree.Load(path);
        if (IsBoardList(tree))
            break;
    }
    return tree;
}

XmlObject LoadAllBoards()
{
    return Load(AllBoards());
}
XmlObject LoadPciBoards()
{
    return Load(PciBoards());
}
void SetBoardDatabaseSystemDirectory(const std::string& directory)
{
    SystemDirectory() = directory;
}

bool BoardPropertyIn(const XmlObject& database, const std::string& property, std::string& text, const BoardIds& ids)
{
    // Cleared first, so every failure below leaves an empty text and not an earlier answer.
    text.clear();
    if (!IsPlainName(property))
        return false;
    // The ids are formatted as hex digits and the property was checked above, so neither can alter
    // the structure of the query.
    text = database.GetValue("PCI/dev[@id='" + LongId(ids) + "']/" + property);
    // An entry for the exact board wins over the one for its vendor and device. An empty text
    // under the long id counts as missing and also leads here.
    if (text.empty())
        text = database.GetValue("PCI/dev[@id='" + ShortId(ids) + "']/" + property);
    return !text.empty();
}

bool GetBoardProperty(const std::string& property, std::string& text, const BoardIds& ids, bool fromAllBoards)
{
    text.clear();
    return BoardPropertyIn(fromAllBoards ? LoadAllBoards() : LoadPciBoards(), property, text, ids);
}

bool GetBoardPropertyAny(const std::string& property, std::string& text, const BoardIds& ids)
{
    // The second database is loaded only when the first gives no text.
    return GetBoardProperty(property, text, ids, true) || GetBoardProperty(property, text, ids, false);
}

bool ControllerNameIn(const XmlObject& database, const BoardIds& ids, std::string& name)
{
    // A failed load can still hand over a tree with a different root; it is turned away before the
    // search, and name stays unchanged.
    if (!IsBoardList(database))
        return false;
    // One non-zero half is enough: subsystem vendor 0x1028 with subsystem 0 still searches "PCI"
    // by the long id.
    const bool bySubsystem = ids.subVendor != 0 || ids.subsystem != 0;
    const XmlObject* dev =
        DevIn(database, bySubsystem ? "PCI" : "Controllers", bySubsystem ? LongId(ids) : ShortId(ids), "name");
    if (dev == nullptr)
        return false;
    // DevIn was told to require a "name" child, so SelectFirst cannot come back null here.
    name = dev->SelectFirst("name")->GetText();
    return true;
}

bool dvmGetControllerName(const BoardIds& ids, std::string& name)
{
    // The temporary tree lives until the whole call has ended, so the element pointers used inside
    // it stay valid.
    return ControllerNameIn(LoadAllBoards(), ids, name);
}

bool BoardErrorSupportIn(const XmlObject& database, std::uint32_t boardId, BoardErrorSupport& support)
{
    if (!IsBoardList(database))
        return false;
    // The id carries the vendor in its upper half and the device in its lower: 0x1000005D becomes
    // "1000005D", the same key ShortId builds.
    const XmlObject* dev = DevIn(database, "PCI", FormatString("%08X", boardId));
    if (dev == nullptr)
        return false;
    // Text without a leading number counts as 0, like a missing child, since atoi reports no
    // error.
    auto flag = [dev](const char* name) {
        const XmlObject* child = dev->SelectFirst(name);
        return static_cast<std::uint8_t>(child != nullptr ? std::atoi(child->GetText().c_str()) : 0);
    };
    support.hardware = flag("HardwareErrorsSupport");
    support.format = flag("FormatErrorsSupport");
    support.predictiveFailure = flag("PredictiveFailureErrorsSupport");
    return true;
}

bool GetBoardErrorSupport(std::uint32_t boardId, BoardErrorSupport& support)
{
    return BoardErrorSupportIn(LoadPciBoards(), boardId, support);
}

bool dvmGetPciBoardErrorSupport(std::uint32_t boardId, BoardErrorSupport& support)
{
    return GetBoardErrorSupport(boardId, support);
}

bool SummaryDescriptionIn(const XmlObject& summary, const BoardIds& ids, bool full, std::string& text)
{
    for (auto function = summary.ChildrenBegin(); function != summary.ChildrenEnd(); ++function) {
        if (!PropertyIs(*function, "vendorID", ids.vendor) || !PropertyIs(*function, "deviceID", ids.device))
            continue;
        // The vendor and device already match here; the subsystem pair is compared only on a full
        // search.
        if (full && (!PropertyIs(*function, "subVendorID", ids.subVendor) ||
                     !PropertyIs(*function, "subsystemID", ids.subsystem)))
            continue;
        // The first match ends the search with true even when it has no description; text is then
        // left as it was.
        if (const XmlAttributeView* description = function->FindAttribute("description"))
            text = description->GetValue();
        return true;
    }
    return false;
}

bool dvmGetPciDescription(std::uint16_t vendor, std::uint16_t device, std::string& text)
{
    // The two zeros are placeholders: without a full match the subsystem ids are not compared.
    return SummaryDescription({vendor, device, 0, 0}, false, text);
}

bool dvmGetPciDescriptionFull(const BoardIds& ids, std::string& text)
{
    return SummaryDescription(ids, true, text);
}

bool dvmGetBoardNameById(std::uint16_t vendor, std::uint16_t device, std::string& text, bool fromAllBoards)
{
    // With zero subsystem ids the database is asked for the long id ending in eight zeros, then
    // for the short one, and only then is the summary tried.
    return GetBoardProperty("name", text, {vendor, device, 0, 0}, fromAllBoards) ||
           dvmGetPciDescription(vendor, device, text);
}

bool dvmGetBoardNameBySubsystem(const BoardIds& ids, std::string& text, bool fromAllBoards)
{
    if (GetBoardProperty("name", text, ids, fromAllBoards))
        return true;
    // The summary may fill text here although the result is false, so true means that the database
    // itself gave the name.
    dvmGetPciDescriptionFull(ids, text);
    return false;
}

bool dvmGetBoardDescription(std::string& text, const BoardIds& ids)
{
    // The order runs from the exact board to its vendor and device, with allboards.xml before
    // pciboards.xml each time. Only a database hit ends the first two steps; a summary description
    // is accepted only through NameById.
    return NameBySubsystem(ids, text, true) || NameBySubsystem(ids, text, false) || NameById(ids, text, true) ||
           NameById(ids, text, false);
}
