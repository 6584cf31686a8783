/*
 * Gives bounds-checked access to one SMBIOS structure and finds that structure in a raw table.
 * LocateSmbiosStruct checks the header and length, lets SmbiosStringTable measure the string set,
 * and returns both as views of the caller's table, which must outlive them.
 */
#include "common/smbios/smbiosstruct.h"

#include <algorithm>
#include <cstdio>

#include "common/smbios/smbiosfields.h"

std::size_t SmbiosStruct::EntriesWithin(std::size_t start, std::size_t width, std::size_t claimed) const
{
    // The test on start keeps the unsigned subtraction from wrapping. With 20 formatted bytes,
    // start 6 and width 4, 14 / 4 gives 3 entries; the partial fourth is dropped.
    const std::size_t held = start < formatted_.size() ? (formatted_.size() - start) / width : 0;
    return std::min(claimed, held);
}

uint8_t SmbiosStruct::Byte(std::size_t offset) const
{
    return Has(offset, 1) ? formatted_[offset] : 0;
}

uint16_t SmbiosStruct::Word(std::size_t offset) const
{
    // A field only half inside the formatted area reads as 0, never as a partial value.
    return Has(offset, 2) ? ReadU16(formatted_.data(), offset) : 0;
}

uint32_t SmbiosStruct::Dword(std::size_t offset) const
{
    return Has(offset, 4) ? ReadU32(formatted_.data(), offset) : 0;
}

uint64_t SmbiosStruct::Qword(std::size_t offset) const
{
    return Has(offset, 8) ? ReadU64(formatted_.data(), offset) : 0;
}

namespace {

std::string Describe(const char* what, std::size_t offset)
{
    char text[128];
    std::snprintf(text, sizeof text, "SMBIOS structure at table offset 0x%zX: %s", offset, what);
    return text;
}

}  // namespace

std::optional<LocatedSmbiosStruct> LocateSmbiosStruct(std::span<const uint8_t> table, std::size_t offset,
                                                      std::string& reason)
{
    // The offset is tested first so that the subtraction cannot wrap; 4 bytes are the type, the
    // length and the two-byte handle.
    if (offset > table.size() || table.size() - offset < 4) {
        reason = Describe("header runs past the end of the table", offset);
        return std::nullopt;
    }
    const std::span<const uint8_t> rest = table.subspan(offset);
    const std::size_t length = rest[1];
    if (length < 4) {
        reason = Describe("length below 4", offset);
        return std::nullopt;
    }
    if (length > rest.size()) {
        reason = Describe("formatted area runs past the end of the table", offset);
        return std::nullopt;
    }
    SmbiosStringTable strings;
    // The set begins right after the formatted area. Its length includes the terminators, so the
    // walker can add Whole().size() to reach the next structure.
    const std::size_t setLength = strings.Parse(rest.subspan(length));
    return LocatedSmbiosStruct{SmbiosStruct(rest.first(length + setLength), length), std::move(strings)};
}
