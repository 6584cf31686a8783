#include "common/smbios/smbioswalker.h"

#include <algorithm>
#include <string>

#include "common/foundation/debuglog.h"
#include "common/smbios/smbiosdecoder.h"
#include "common/smbios/smbiosentrypoint.h"
#include "common/smbios/smbiosstruct.h"

namespace {

constexpr uint8_t kEndOfTable = 127;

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
    if (structure.Type() == kEndOfTable)
        return table.size();
    return offset + structure.Whole().size();
}

void PrintSmbiosStructTable(const SmbiosEntryPoint& entryPoint, std::span<const uint8_t> table, XmlObject& parent)
{
    const std::span<const uint8_t> bounded = table.first(std::min<std::size_t>(table.size(), entryPoint.tableLength));
    std::size_t offset = 0;
    unsigned count = 0;
    for (; offset < bounded.size() && (entryPoint.is64 || count < entryPoint.structCount); ++count)
        offset = PrintSmbiosStruct(bounded, offset, parent);
    if (!entryPoint.is64 && count < entryPoint.structCount)
        LogMessage("SMBIOS table: the walk ended after %u of the %u structures the entry point counts\n", count,
                   static_cast<unsigned>(entryPoint.structCount));
}

void PrintSmbiosStructBuffer(std::span<const uint8_t> buffer, XmlObject& parent)
{
    for (std::size_t offset = 0; offset < buffer.size();)
        offset = PrintSmbiosStruct(buffer, offset, parent);
}
