#pragma once
#include <cstdint>
#include <string>

class XmlObject;

struct PciVendorRecord {
    std::uint16_t id = 0;
    std::string name;
};

// Vendor records in file order, in a growable array of pointers guarded by a fixed value
// so that use of a destroyed or overwritten list is noticed. The list owns its records.
// Guard and index failures throw C texts ("Error: memory corruption.", "Error: Index
// out of bounds."), a failed growth "Memory Allocation Error".
class PciVendorList {
public:
    static constexpr std::uint32_t kGuard = 0x56454E44;  // "VEND"

    PciVendorList();
    ~PciVendorList();
    PciVendorList(const PciVendorList&) = delete;
    PciVendorList& operator=(const PciVendorList&) = delete;

    // Capacity + capacity / 4, or 64 for an empty array; nothing when the guard is wrong.
    void Grow();
    // Takes the record over; a list whose guard is wrong refuses it (and frees it).
    void Append(PciVendorRecord* record);
    // 0 when the guard is wrong.
    std::uint32_t Count() const;
    std::uint32_t Capacity() const { return capacity_; }
    PciVendorRecord* At(std::uint32_t index) const;
    void Clear();

private:
    std::uint32_t guard_;
    std::uint32_t capacity_ = 0;
    std::uint32_t count_ = 0;
    PciVendorRecord** items_ = nullptr;
};

// The process-wide list, in storage that outlives its destruction at exit.
PciVendorList& PciVendors();

// Reads "./pcivendors.txt" into the list: per line (pieces of at most 1023 characters) a
// hexadecimal id at the start (leading blanks skipped; a line without one is skipped) and
// the name from the sixth character on, trailing bytes up to 0x20 and from 0x80 removed.
void LoadPciVendors(PciVendorList& list, const std::string& path = "./pcivendors.txt");
// The name by halving search over the list (the file is sorted by id), loading it when
// empty; else GetVendorNameFromSystem.
bool dvmGetVendorName(std::uint16_t vendor, std::string& name);
bool VendorNameIn(const PciVendorList& list, std::uint16_t vendor, std::string& name);
// The operating system's own vendor names; Linux offers none to this library.
bool GetVendorNameFromSystem(std::uint16_t vendor, std::string& name);

// 1: logical="1", 3: techDetail="1", 4: hexData="1"; other kinds change nothing.
void SetPropertyKindAttribute(XmlObject& element, int kind);
// <property name="vendorName" caption="Vendor Name" value="..."/> appended.
void AddVendorNameProperty(XmlObject& element, const std::string& value);
