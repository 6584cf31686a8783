#include "standins/kestu_dl/simfunctions.h"

#include "common/foundation/textutil.h"
#include "common/hwaccess/packedblock.h"
#include "standins/simmachine.h"

namespace {

template <class T>
T Le(const SimPciFunction& f, std::uint32_t offset)
{
    std::uint8_t bytes[sizeof(T)];
    f.config.Read(offset, bytes, sizeof bytes);  // header offsets, inside the space
    return LoadLittleEndian<T>(bytes);
}

// The first I/O BAR of a type 0 header (bit 0 set), its address bits only.
std::uint32_t FirstIoBar(const SimPciFunction& f)
{
    if ((f.config[0x0E] & 0x7F) != 0)
        return 0;
    for (std::uint32_t offset = 0x10; offset <= 0x24; offset += 4) {
        const std::uint32_t bar = Le<std::uint32_t>(f, offset);
        if ((bar & 1u) != 0)
            return bar & ~3u;
    }
    return 0;
}

}  // namespace

std::vector<SummaryFunction> ReadSimFunctions(SimMachine& machine)
{
    std::vector<SummaryFunction> functions;
    for (const auto& [at, f] : machine.functions) {
        const std::uint32_t id = Le<std::uint32_t>(f, 0);
        if (at.domain != 0 || id == 0 || id == 0xFFFFFFFFu)
            continue;
        SummaryFunction s;
        s.bus = at.bus;
        s.device = at.device;
        s.function = at.function;
        s.vendorId = Le<std::uint16_t>(f, 0x00);
        s.deviceId = Le<std::uint16_t>(f, 0x02);
        s.revisionId = f.config[0x08];
        s.subClassCode = f.config[0x0A];
        s.classCode = f.config[0x0B];
        if ((f.config[0x0E] & 0x7F) == 0) {
            s.subVendorId = Le<std::uint16_t>(f, 0x2C);
            s.subsystemId = Le<std::uint16_t>(f, 0x2E);
        }
        s.bar0 = Le<std::uint32_t>(f, 0x10);
        s.ioPortBase = FirstIoBar(f);
        s.slotNumber = static_cast<int>(f.slot);
        s.caption = !f.caption.empty() ? f.caption
                                       : FormatString("PCI device %04X:%04X", s.vendorId, s.deviceId);
        functions.push_back(s);
    }
    return functions;
}
