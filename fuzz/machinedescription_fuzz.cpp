// Feeds arbitrary text to the machine-description reader; a rejected text must end in
// its own format error, and an accepted machine must answer accesses of every kind.
#include <cstddef>
#include <cstdint>
#include <string>

#include "standins/sim/descriptionline.h"
#include "standins/sim/simmachine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<SimMachine> machine;
    try {
        // No directory of its own: relative names in the text find nothing.
        machine = ParseMachineDescription("fuzz.machine", text, "/nonexistent");
    } catch (const MachineFormatError&) {
        return 0;
    }
    uint8_t bytes[256];
    for (const auto& [at, function] : machine->functions) {
        machine->ConfigRead(at, 0, bytes, sizeof bytes);
        machine->ConfigWrite(at, 4, bytes, 4);
    }
    for (const SimMemoryRegion& region : machine->memory) {
        machine->MemoryRead(region.base, bytes, 1);
        machine->MemoryRead(region.end() - 1, bytes, 4);
    }
    uint32_t value = 0;
    machine->PortRead(0xfffe, 2, value);
    return 0;
}
