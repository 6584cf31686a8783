/*
 * Parses a table dump and rebuilds the simulated machine's memory from it, so that the entry point
 * and the table lie at physical addresses. A copy of the entry point gets the new table address,
 * and the table is cut out of the dump. The machine's old regions are then dropped and replaced by
 * one region or two.
 */
#include "smbios_machine.h"

#include <cstring>
#include <memory>
#include <stdexcept>

#include "common/smbios/smbiosentrypoint.h"

namespace smbiostest {

namespace {

constexpr uint64_t kBiosArea = 0xF0000;
constexpr std::size_t kEntryOffset = 0x8A0;

void SetTableAddress(std::vector<uint8_t>& entryPoint, bool is64, uint64_t address)
{
    // The 64-bit form holds a quad word at 10h, the 32-bit form a double word at 18h.
    const std::size_t at = is64 ? 0x10 : 0x18;
    for (std::size_t i = 0; i < (is64 ? 8u : 4u); ++i)
        entryPoint[at + i] = static_cast<uint8_t>(address >> (8 * i));
}

}  // namespace

void PlaceDump(SimMachine& machine, const std::vector<uint8_t>& dump, uint64_t tableAddress, std::size_t areaSize)
{
    const std::optional<SmbiosEntryPoint> ep = ParseSmbiosEntryPoint(dump);
    if (!ep || ep->tableAddress > dump.size())
        throw std::invalid_argument("not a table dump");
    const std::size_t entryLength = ep->is64 ? 0x18 : 0x1F;
    std::vector<uint8_t> entryPoint(dump.begin(), dump.begin() + static_cast<std::ptrdiff_t>(entryLength));
    SetTableAddress(entryPoint, ep->is64, tableAddress);
    const std::vector<uint8_t> table(dump.begin() + static_cast<std::ptrdiff_t>(ep->tableAddress), dump.end());

    SimMemoryRegion area;
    area.base = kBiosArea;
    area.bytes.assign(areaSize, 0);
    std::copy(entryPoint.begin(), entryPoint.end(), area.bytes.begin() + kEntryOffset);
    machine.memory.clear();
    // A table that ends exactly at the end of the area still counts as inside.
    if (tableAddress >= kBiosArea && tableAddress + table.size() <= kBiosArea + areaSize) {
        std::copy(table.begin(), table.end(),
                  area.bytes.begin() + static_cast<std::ptrdiff_t>(tableAddress - kBiosArea));
    } else {
        SimMemoryRegion region;
        region.base = tableAddress;
        region.bytes = table;
        machine.memory.push_back(region);
    }
    machine.memory.push_back(area);
}

}  // namespace smbiostest
