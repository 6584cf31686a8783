/*
 * Keeps PCI vendor ids and names in a guarded array, filled from a text file at first need, and
 * finds a name by binary search. dvmGetVendorName takes the process-wide list, has LoadPciVendors
 * fill it while it is empty, and searches it with VendorNameIn. Nothing here sorts the records, so
 * the search depends on the file being ordered by id. The last two functions only write attributes
 * and properties to XML elements.
 */
#include "common/pcinames/pcivendorlist.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "common/foundation/debuglog.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"

namespace {

constexpr int kPieceSize = 1024;  // 1023 characters and the terminator
// Counted from the start of the line, not from the first digit: in "1234 Acme" four digits and one
// blank come before the name.
constexpr std::size_t kNameOffset = 5;

// The record a line describes, or null for a line without a leading hexadecimal id.
PciVendorRecord* ParseLine(const char* line)
{
    const char* digits = line;
    while (*digits == ' ' || *digits == '\t' || *digits == '\n' || *digits == '\r' || *digits == '\v' ||
           *digits == '\f')
        ++digits;
    char* end = nullptr;
    const unsigned long id = std::strtoul(digits, &end, 16);
    // No digit was consumed, as with "# note", so the line holds no record.
    if (end == digits)
        return nullptr;
    auto* record = new PciVendorRecord;
    record->id = static_cast<std::uint16_t>(id & 0xFFFF);
    const std::size_t length = std::strlen(line);
    if (length > kNameOffset) {
        // For "1234 Acme\n" the length is 10; the line end brings last down to 9, and the four
        // characters from index 5 give "Acme".
        std::size_t last = length;
        // Signed bytes: blanks, line ends and everything from 0x80 go; never the first.
        while (last > kNameOffset + 1 && static_cast<signed char>(line[last - 1]) <= 0x20)
            --last;
        record->name.assign(line + kNameOffset, last - kNameOffset);
    }
    return record;
}

}  // namespace

// The guard must be set before the body runs, because Grow does nothing without it.
PciVendorList::PciVendorList() : guard_(kGuard)
{
    Grow();
}

PciVendorList::~PciVendorList()
{
    // Clear must come before the guard is wiped, since it frees nothing once the guard is wrong.
    Clear();
    // Volatile: a store into an object whose life ends is otherwise dropped as dead.
    *static_cast<volatile std::uint32_t*>(&guard_) = 0;
}

void PciVendorList::Clear()
{
    if (guard_ != kGuard)
        return;
    for (std::uint32_t i = 0; i < count_; ++i)
        delete items_[i];
    delete[] items_;
    items_ = nullptr;
    // With capacity 0 the next Append grows the array afresh to 64, so a cleared list can be
    // filled again.
    capacity_ = count_ = 0;
}

void PciVendorList::Grow()
{
    if (guard_ != kGuard)
        return;
    // Starting from 64 the sizes run 80, 100, 125 and so on.
    const std::uint32_t capacity = capacity_ != 0 ? capacity_ + capacity_ / 4 : 64;
    auto* items = new (std::nothrow) PciVendorRecord*[capacity];
    if (items == nullptr)
        throw "Memory Allocation Error";
    // Only pointers are copied, so a record obtained through At keeps its address when the array
    // grows. An empty array may have a null source, which memcpy must not be given.
    if (count_ != 0)
        std::memcpy(items, items_, count_ * sizeof *items);
    delete[] items_;
    items_ = items;
    capacity_ = capacity;
}

void PciVendorList::Append(PciVendorRecord* record)
{
    // Holds the record until it is stored, so it is freed both when the guard refuses it and when
    // Grow throws.
    std::unique_ptr<PciVendorRecord> owned(record);
    if (guard_ != kGuard)
        return;
    if (count_ >= capacity_)
        Grow();
    items_[count_++] = owned.release();
}

std::uint32_t PciVendorList::Count() const
{
    return guard_ == kGuard ? count_ : 0;
}

PciVendorRecord* PciVendorList::At(std::uint32_t index) const
{
    if (guard_ != kGuard)
        throw "Error: memory corruption.";
    if (index >= count_)
        throw "Error: Index out of bounds.";
    // The list still owns the record; the pointer is good until Clear or destruction.
    return items_[index];
}

PciVendorList& PciVendors()
{
    // Never freed: a lookup during exit finds a destroyed list by its guard instead of
    // reading released memory.
    alignas(PciVendorList) static unsigned char storage[sizeof(PciVendorList)];
    static PciVendorList* list = [] {
        auto* created = new (storage) PciVendorList;
        // The handler runs only at exit, when this static is long initialised, so its call to
        // PciVendors does not re-enter the initialiser.
        std::atexit([] { PciVendors().~PciVendorList(); });
        return created;
    }();
    return *list;
}

void LoadPciVendors(PciVendorList& list, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        LogMessage("unable to open %s\n", path.c_str());
        // The list stays empty, so the next dvmGetVendorName tries the file again.
        return;
    }
    char line[kPieceSize];
    while (std::fgets(line, sizeof line, file) != nullptr)
        if (PciVendorRecord* record = ParseLine(line))
            list.Append(record);
    std::fclose(file);
}

bool VendorNameIn(const PciVendorList& list, std::uint16_t vendor, std::string& name)
{
    // Signed bounds let an empty list start with high at -1 and skip the loop, and let high fall
    // below index 0 without wrapping.
    std::int64_t low = 0;
    std::int64_t high = static_cast<std::int64_t>(list.Count()) - 1;
    while (low <= high) {
        // With ids 1, 5, 9 and vendor 9, the middle is index 1, low becomes 2, and index 2
        // matches.
        const std::int64_t middle = (low + high) / 2;
        const PciVendorRecord* record = list.At(static_cast<std::uint32_t>(middle));
        if (record->id < vendor) {
            low = middle + 1;
        } else if (record->id > vendor) {
            high = middle - 1;
        } else {
            name = record->name;
            return true;
        }
    }
    return false;
}

bool dvmGetVendorName(std::uint16_t vendor, std::string& name)
{
    PciVendorList& list = PciVendors();
    // A destroyed list also counts 0; Append then refuses and frees what is read, and the search
    // finds nothing.
    if (list.Count() == 0)
        LoadPciVendors(list);
    return VendorNameIn(list, vendor, name) || GetVendorNameFromSystem(vendor, name);
}

bool GetVendorNameFromSystem(std::uint16_t, std::string&)
{
    return false;
}

void SetPropertyKindAttribute(XmlObject& element, int kind)
{
    element.SetKindFlag(kind);
}

void AddVendorNameProperty(XmlObject& element, const std::string& value)
{
    // Only the caption is translated; the property name stays fixed for whoever looks it up.
    element.AddProperty("vendorName", Translate("Vendor Name"), value);
}
