#include "common/smbios/smbioswalker.h"

#include <algorithm>
#include <string>

#include "common/foundation/debuglog.h"
#include "common/smbios/smbiosdecoder.h"
#include "common/smbios/smbiosentrypoint.h"
#include "common/smbios/smbiosstruct.h"

namespace {

constexpr uint8_t kEndOfTable = 127;

bool EndOfTableAt(std::span<const uint8_t> table, std::size_t offset)
{
    return offset < table.size() && table[offset] == kEndOfTable;
}

}  // namespace

std::size_t PrintSmbiosStruct(std::span<const uint8_t> table, std::size_t offset, XmlObject& parent)
{
    std::string reason;
    const std::optional<LocatedSmbiosStruct> found = LocateSmbiosStruct(table, offset, reason);
    if (!found) {
        LogMessage("%s; the walk stops here\n", reason.c_str());
        return table.size();
    }
    const SmbiosStruct& structure = found->record;
    FindSmbiosDecoder(structure.Type())(structure, found->strings, found->strings.NextSlot(), parent);
    return offset + structure.Whole().size();
}

void PrintSmbiosStructTable(const SmbiosEntryPoint& entryPoint, std::span<const uint8_t> table, XmlObject& parent)
{
    const std::span<const uint8_t> bounded = table.first(std::min<std::size_t>(table.size(), entryPoint.tableLength));
    std::size_t offset = 0;
    unsigned count = 0;
    // A 32-bit entry point's count and length end the walk, whatever comes before: an
    // end-of-table structure is decoded like any other. A 64-bit one counts nothing and
    // gives only the table's greatest length, so its end-of-table structure ends the walk.
    for (; offset < bounded.size() && (entryPoint.is64 || count < entryPoint.structCount); ++count) {
        const bool last = entryPoint.is64 && EndOfTableAt(bounded, offset);
        offset = PrintSmbiosStruct(bounded, offset, parent);
        if (last)
            break;
    }
    if (!entryPoint.is64 && count < entryPoint.structCount)
        LogMessage("SMBIOS table: the walk ended after %u of the %u structures the entry point counts\n", count,
                   static_cast<unsigned>(entryPoint.structCount));
}

void PrintSmbiosStructBuffer(std::span<const uint8_t> buffer, XmlObject& parent)
{
    // The provider's buffer may run on past the table's end (a 64-bit table's greatest
    // length): its end-of-table structure ends the walk.
    for (std::size_t offset = 0; offset < buffer.size();) {
        const bool last = EndOfTableAt(buffer, offset);
        offset = PrintSmbiosStruct(buffer, offset, parent);
        if (last)
            break;
    }
}
