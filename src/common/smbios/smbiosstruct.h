#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "common/smbios/smbiosstringtable.h"

// One SMBIOS structure located in its table: the formatted area (header included) and
// the whole extent through the zero bytes that end its string set. Field reads are
// bounded by the formatted area: a field the structure is too short to hold reads 0.
class SmbiosStruct {
public:
    SmbiosStruct(std::span<const uint8_t> whole, std::size_t formattedLength)
        : whole_(whole), formatted_(whole.first(formattedLength))
    {}

    uint8_t Type() const { return formatted_[0]; }
    uint8_t Length() const { return formatted_[1]; }
    uint16_t Handle() const { return Word(2); }

    bool Has(std::size_t offset, std::size_t width) const
    {
        return offset <= formatted_.size() && width <= formatted_.size() - offset;
    }
    // Of the claimed entries of width (> 0) bytes from start, how many lie wholly inside
    // the formatted area: a count never leads a read past the structure.
    std::size_t EntriesWithin(std::size_t start, std::size_t width, std::size_t claimed) const;
    uint8_t Byte(std::size_t offset) const;
    uint16_t Word(std::size_t offset) const;
    uint32_t Dword(std::size_t offset) const;
    uint64_t Qword(std::size_t offset) const;

    std::span<const uint8_t> Formatted() const { return formatted_; }
    std::span<const uint8_t> Whole() const { return whole_; }

private:
    std::span<const uint8_t> whole_;
    std::span<const uint8_t> formatted_;
};

// A structure found at an offset of a table, with its strings collected.
struct LocatedSmbiosStruct {
    SmbiosStruct record;
    SmbiosStringTable strings;
};

// The structure at table[offset], or nothing with the reason (for the log) when the bytes
// there cannot be one: a header past the table, a length below 4, a formatted area or a
// string set that runs past the table's end.
std::optional<LocatedSmbiosStruct> LocateSmbiosStruct(std::span<const uint8_t> table, std::size_t offset,
                                                      std::string& reason);
