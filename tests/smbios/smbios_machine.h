#pragma once
#include <cstdint>
#include <vector>

#include "standins/sim/simmachine.h"

namespace smbiostest {

// Lays a table out in the machine as firmware does: a zeroed memory region at F0000h of
// `areaSize` bytes (the 64 KB BIOS area and what follows it) holding the entry point of
// `dump` (the form of a table dump: entry point at offset 0, its table address an offset
// into the dump) at F08A0h, and the table at `tableAddress`: inside that region when it
// fits there, else in a region of its own. The entry point's table address is set to
// `tableAddress`.
void PlaceDump(SimMachine& machine, const std::vector<uint8_t>& dump, uint64_t tableAddress,
               std::size_t areaSize = 0x10000);

}  // namespace smbiostest
