/*
 * Finds the "$PIR" table in the ROM image and looks up its 16-byte entries. LocatePirTable does
 * the search and keeps a view of the table and its entry count in one static state. GetPirEntry
 * and GetPirSlotNumber call it themselves, while GetPirEntryCount only reports what an earlier
 * call found and gives 0 before one.
 */
#include "common/hwaccess/pirtable.h"

#include <cstring>
#include <span>

#include "common/foundation/debuglog.h"
#include "common/hwaccess/rombuffer.h"
#include "interfaces/packedblock.h"

namespace {

constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kEntrySize = PirEntry::kSize;
constexpr uint32_t kFallbackSize = 8196;
constexpr std::size_t kTableSizeField = 6;

struct PirState {
    bool located = false;
    std::span<const uint8_t> table;  // from the header to the end of what holds it
    int count = 0;
    uint8_t fallback[kFallbackSize] = {};
};

PirState& State()
{
    static PirState state;
    return state;
}

// (size - 32) / 16 entries, as many as fit in what holds the table.
int EntryCount(std::span<const uint8_t> table)
{
    // A signature at 65520, the last position searched, leaves only 16 bytes; returning here also
    // keeps the unsigned subtraction below from wrapping.
    if (table.size() < kHeaderSize)
        return 0;
    int size = LoadLittleEndian<uint16_t>(table.data() + kTableSizeField);
    // Signed arithmetic, so a size field below 32 cannot become a huge count: 128 gives (128 - 32)
    // / 16 = 6, and 0 gives -2, which ends as 0.
    int count = (size - static_cast<int>(kHeaderSize)) / static_cast<int>(kEntrySize);
    int fits = static_cast<int>((table.size() - kHeaderSize) / kEntrySize);
    return count <= 0 ? 0 : std::min(count, fits);
}

PirEntry Entry(int index)
{
    PirEntry entry;
    // The index is not checked here; callers keep it within 0 to count - 1.
    std::memcpy(entry.data(), State().table.data() + kHeaderSize + kEntrySize * static_cast<uint32_t>(index),
                kEntrySize);
    return entry;
}

}  // namespace

uint32_t GetPirTableFromSystem(uint8_t*, uint32_t)
{
    return 0;
}

bool LocatePirTable()
{
    PirState& s = State();
    if (s.located)
        return true;
    // The table is a span into the shared image, so the extra reference must keep those bytes
    // allocated.
    static ROMBuffer rom(true);
    if (!rom.CopyPhysicalMemory()) {
        LogMessage("ROMBuffer CopyPhysicalMemory failed.\n");
        return false;
    }
    if (std::optional<uint32_t> at = rom.SearchForSignature("$PIR")) {
        s.table = rom.Image().subspan(*at);
    } else {
        LogMessage("ROMBuffer SearchForSignature ('$PIR') ... no signature found!\n");
        if (GetPirTableFromSystem(s.fallback, kFallbackSize) != 0) {
            s.count = 0;
            return false;
        }
        s.table = std::span<const uint8_t>(s.fallback, kFallbackSize);
    }
    s.count = EntryCount(s.table);
    // Set only on this path, so a failed memory read is tried again at the next call, while a
    // missing signature is not searched for twice.
    s.located = true;
    return true;
}

int GetPirEntryCount()
{
    return State().count;
}

bool GetPirEntry(int index, PirEntry& entry)
{
    if (!LocatePirTable() || index < 0 || index >= State().count)
        return false;
    entry = Entry(index);
    return true;
}

uint8_t PirDeviceNumber(uint8_t deviceFunction)
{
    return static_cast<uint8_t>(deviceFunction >> 3);
}

bool GetPirSlotNumber(uint8_t bus, uint8_t device, uint8_t function, uint8_t* slot)
{
    *slot = 0;
    if (!LocatePirTable())
        return false;
    // Packed as in the entry: device 31, function 2 gives 31 * 8 + 2 = 250 (0xFA).
    auto deviceFunction = static_cast<uint8_t>(device * 8 + function);
    for (int i = 0; i < State().count; ++i) {
        PirEntry e = Entry(i);
        if (e.Get<PirEntry::Bus>() == bus && e.Get<PirEntry::DeviceFunction>() == deviceFunction) {
            *slot = e.Get<PirEntry::Slot>();
            return true;
        }
    }
    return false;
}
