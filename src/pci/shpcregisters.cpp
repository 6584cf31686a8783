/*
 * Finds controller functions by their id in configuration space and tells whether an access falls
 * inside the register block of an accepted one. Scanned functions are classified by their base
 * address register, and the accepted bases go into one list shared by the process. That list comes
 * from RememberShpcRegisterBases or, failing that, from a scan made by the first query.
 */
#include "pci/shpcregisters.h"

#include <mutex>
#include <optional>

#include "common/hwaccess/pciconfig.h"

namespace {

struct KnownBases {
    std::mutex lock;
    // No value means not yet known; an empty vector means known to have none, and causes no scan.
    std::optional<std::vector<std::uint32_t>> bases;
};

KnownBases& Known()
{
    static KnownBases known;
    return known;
}

std::vector<std::uint32_t> AcceptedBases(const std::vector<ShpcControllerFunction>& controllers)
{
    std::vector<std::uint32_t> bases;
    for (const ShpcControllerFunction& controller : controllers)
        if (ClassifyShpcBar(controller) == ShpcBarUse::Accepted)
            bases.push_back(ShpcRegisterBase(controller));
    return bases;
}

}  // namespace

std::vector<ShpcControllerFunction> ScanShpcControllers()
{
    std::vector<ShpcControllerFunction> found;
    // Covers buses 0 to 31 only: 32 * 32 * 8 = 8192 id reads.
    for (unsigned bus = 0; bus < 32; ++bus)
        for (unsigned device = 0; device < 32; ++device)
            for (unsigned function = 0; function < 8; ++function) {
                ShpcControllerFunction controller;
                controller.bus = static_cast<std::uint8_t>(bus);
                controller.device = static_cast<std::uint8_t>(device);
                controller.function = static_cast<std::uint8_t>(function);
                controller.id = dvmGetPciConfigDWORD(controller.bus, controller.device, controller.function, 0);
                if (controller.id != kPxhId && controller.id != kPxh2Id)
                    continue;
                // Dword 4 is byte offset 0x10, the first base address register; bit 0x4 marks it
                // as 64-bit, with its upper half in dword 5.
                controller.bar = dvmGetPciConfigDWORD(controller.bus, controller.device, controller.function, 4);
                if ((controller.bar & 0x4) != 0)
                    controller.barHigh =
                        dvmGetPciConfigDWORD(controller.bus, controller.device, controller.function, 5);
                found.push_back(controller);
            }
    return found;
}

ShpcBarUse ClassifyShpcBar(const ShpcControllerFunction& controller)
{
    if ((controller.bar & 0x4) == 0)
        return ShpcBarUse::NotMemory64;
    // Added in 64 bits so the sum cannot wrap; a block ending exactly at 4 GiB is still accepted.
    const std::uint64_t end = std::uint64_t{ShpcRegisterBase(controller)} + kShpcRegisterBlockSize;
    return controller.barHigh != 0 || end > (std::uint64_t{1} << 32) ? ShpcBarUse::Above4G : ShpcBarUse::Accepted;
}

std::uint32_t ShpcRegisterBase(const ShpcControllerFunction& controller)
{
    // Drops the flag bits with the low byte: 0xFEB00004 gives 0xFEB00000.
    return controller.bar & ~0xFFu;
}

void RememberShpcRegisterBases(std::vector<std::uint32_t> bases)
{
    KnownBases& known = Known();
    const std::lock_guard<std::mutex> guard(known.lock);
    known.bases = std::move(bases);
}

bool InsideShpcRegisterBlock(std::uint64_t address, std::uint32_t width)
{
    KnownBases& known = Known();
    const std::lock_guard<std::mutex> guard(known.lock);
    // Scans while holding the lock, so concurrent first queries wait for one scan instead of each
    // starting their own.
    if (!known.bases)
        known.bases = AcceptedBases(ScanShpcControllers());
    // The whole access must fit: a 4-byte one starting 2 bytes before the block's end is outside.
    for (const std::uint32_t base : *known.bases)
        if (address >= base && address + width <= std::uint64_t{base} + kShpcRegisterBlockSize)
            return true;
    return false;
}
