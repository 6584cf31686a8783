/*
 * Turns a simulated machine's PCI functions into summary records. Each function's first 64
 * configuration bytes are copied once into a Header, and the register fields are decoded from that
 * copy, while slot and caption come from the description.
 */
#include "standins/kestu_dl/simfunctions.h"

#include <array>
#include <stdexcept>
#include <utility>

#include "common/foundation/textutil.h"
#include "interfaces/packedblock.h"
#include "standins/sim/simmachine.h"

namespace {

// The standard header of a function, read once: everything the summary shows is in it.
class Header {
public:
    explicit Header(const SimPciFunction& f) { f.config.Read(0, bytes_.data(), kSize); }

    std::uint8_t Byte(std::uint32_t offset) const { return bytes_.at(offset); }
    template <class T>
    T Le(std::uint32_t offset) const
    {
        // A four-byte read is valid up to offset 60; at 61 it would run past the copy.
        if (offset + sizeof(T) > kSize)
            throw std::out_of_range("beyond the standard header");
        return LoadLittleEndian<T>(bytes_.data() + offset);
    }
    // Bit 7 marks a multi-function device and is masked off, so 0x80 still counts as type 0.
    bool IsType0() const { return (Byte(0x0E) & 0x7F) == 0; }

private:
    static constexpr std::uint32_t kSize = 64;
    std::array<std::uint8_t, kSize> bytes_{};
};

// The first I/O BAR of a type 0 header (bit 0 set), its address bits only.
std::uint32_t FirstIoBar(const Header& h)
{
    // Other header types hold different registers, such as a bridge's bus numbers, in part of the
    // range scanned below.
    if (!h.IsType0())
        return 0;
    for (std::uint32_t offset = 0x10; offset <= 0x24; offset += 4) {
        const auto bar = h.Le<std::uint32_t>(offset);
        // The low two bits are flags: 0xE001 gives port base 0xE000.
        if ((bar & 1u) != 0)
            return bar & ~3u;
    }
    return 0;
}

}  // namespace

std::vector<SummaryFunction> ReadSimFunctions(SimMachine& machine)
{
    std::vector<SummaryFunction> functions;
    functions.reserve(machine.functions.size());
    for (const auto& [at, f] : machine.functions) {
        const Header h(f);
        const auto id = h.Le<std::uint32_t>(0);
        // An identifier of all zeros or all ones is how an absent function reads, so no record is
        // made.
        if (at.domain != 0 || id == 0 || id == 0xFFFFFFFFu)
            continue;
        SummaryFunction s;
        s.bus = at.bus;
        s.device = at.device;
        s.function = at.function;
        s.vendorId = h.Le<std::uint16_t>(0x00);
        s.deviceId = h.Le<std::uint16_t>(0x02);
        s.revisionId = h.Byte(0x08);
        s.subClassCode = h.Byte(0x0A);
        s.classCode = h.Byte(0x0B);
        // The subsystem identifiers are at these offsets only in a type 0 header; for others both
        // stay 0.
        if (h.IsType0()) {
            s.subVendorId = h.Le<std::uint16_t>(0x2C);
            s.subsystemId = h.Le<std::uint16_t>(0x2E);
        }
        s.bar0 = h.Le<std::uint32_t>(0x10);
        s.ioPortBase = FirstIoBar(h);
        s.slotNumber = static_cast<int>(f.slot);
        s.caption = !f.caption.empty() ? f.caption : FormatString("PCI device %04X:%04X", s.vendorId, s.deviceId);
        functions.push_back(std::move(s));
    }
    return functions;
}
