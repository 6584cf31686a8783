/*
 * Decodes a driver request's code and fixed block, and carries it out on a HardwareAccess. For
 * most codes RoundTrip copies the block in, a handler checks its fields and works on the machine,
 * and the same block, now holding any result, is copied out. Errors travel back as errno values
 * with a returned count of 0. Unmapping and the PAE query go their own way inside Control.
 */
#include "standins/linux/kerneldriverchannel.h"

#include <cerrno>
#include <cstring>

#include "standins/linux/blockio.h"

#include "interfaces/driverrequests.h"

namespace {

// The request's block, copied in when the caller sent enough bytes.
PciAddress AddressOf(uint8_t bus, uint8_t device, uint8_t function)
{
    return PciAddress{0, bus, device, function};
}

// Port applies this before it calls the machine, whose port operations accept these three widths
// only.
bool ValidWidth(uint32_t width)
{
    return width == 1 || width == 2 || width == 4;
}

uint32_t ReadPciConfig(HardwareAccess& m, PciConfigDwordBlock& b)
{
    uint8_t bytes[4];
    PciAddress at = AddressOf(b.Get<PciConfigDwordBlock::Bus>(), b.Get<PciConfigDwordBlock::Device>(),
                              b.Get<PciConfigDwordBlock::Function>());
    // Rounds down to the dword that holds the register: 0x3E reads the four bytes at 0x3C.
    uint32_t offset = b.Get<PciConfigDwordBlock::Register>() & ~3u;
    if (uint32_t error = m.ConfigRead(at, offset, bytes, 4))
        return error;
    // Configuration space is little-endian, so the value is assembled from bytes and does not
    // depend on the host's byte order.
    b.Set<PciConfigDwordBlock::Value>(LoadLittleEndian<uint32_t>(bytes));
    return 0;
}

// The block's data area is the source of a write and the destination of a read. The length comes
// from the caller, so it is held to kMaxData before the machine touches that area.
uint32_t PciSpace(HardwareAccess& m, PciSpaceBlock& b, bool write)
{
    uint32_t length = b.Get<PciSpaceBlock::Length>();
    uint32_t offset = b.Get<PciSpaceBlock::Offset>();
    if (length == 0 || length > PciSpaceBlock::kMaxData || offset + length > 256)
        return EINVAL;
    PciAddress at =
        AddressOf(b.Get<PciSpaceBlock::Bus>(), b.Get<PciSpaceBlock::Device>(), b.Get<PciSpaceBlock::Function>());
    return write ? m.ConfigWrite(at, offset, b.Data(), length) : m.ConfigRead(at, offset, b.Data(), length);
}

uint32_t Port(HardwareAccess& m, PortIoBlock& b, bool write)
{
    uint64_t port = b.Get<PortIoBlock::Port>();
    uint32_t width = b.Get<PortIoBlock::Width>();
    // The port is compared before the cast to 32 bits, so a large value cannot be cut down to a
    // valid port.
    if (!ValidWidth(width) || port > 0xFFFF)
        return EINVAL;
    if (write)
        return m.PortWrite(static_cast<uint32_t>(port), width, b.Get<PortIoBlock::Value>());
    uint32_t value = 0;
    if (uint32_t error = m.PortRead(static_cast<uint32_t>(port), width, value))
        return error;
    b.Set<PortIoBlock::Value>(value);
    return 0;
}

// The length picks the kind of access as well as the amount: 1, 2 and 4 reach the machine as
// single accesses of that width.
uint32_t Physical(HardwareAccess& m, PhysicalIoBlock& b, bool write)
{
    uint32_t length = b.Get<PhysicalIoBlock::Length>();
    if (length == 0 || length > PhysicalIoBlock::kMaxData)
        return EINVAL;
    uint64_t address = b.Get<PhysicalIoBlock::Address>();
    return write ? m.MemoryWrite(address, b.Data(), length) : m.MemoryRead(address, b.Data(), length);
}

uint32_t Map(HardwareAccess& m, PhysicalMapBlock& b)
{
    uint64_t mapped = 0;
    if (uint32_t error = m.MapMemory(b.Get<PhysicalMapBlock::Address>(), b.Get<PhysicalMapBlock::Length>(), mapped))
        return error;
    // The caller needs this address again: the unmap request names the mapping by it.
    b.Set<PhysicalMapBlock::MappedAddress>(mapped);
    return 0;
}

// Runs a request whose input block is returned as its output.
template <typename Block, typename Handler>
uint32_t RoundTrip(const void* input, uint32_t inputSize, void* output, uint32_t outputSize, uint32_t& returned,
                   Handler handler)
{
    // The handler works on a local copy, so input and output may be the same buffer, and a failed
    // handler leaves the output untouched.
    Block block;
    if (!TakeBlock(input, inputSize, block))
        return EINVAL;
    if (uint32_t error = handler(block))
        return error;
    return GiveBlock(block, output, outputSize, returned);
}

}  // namespace

// The machine must not be null, since Control dereferences it whatever the code.
KernelDriverChannel::KernelDriverChannel(std::shared_ptr<HardwareAccess> machine) : machine_(std::move(machine)) {}

uint32_t KernelDriverChannel::Control(uint32_t code, const void* input, uint32_t inputSize, void* output,
                                      uint32_t outputSize, uint32_t& returned)
{
    // Cleared first, so that each failure path reports no output without further care.
    returned = 0;
    HardwareAccess& m = *machine_;
    switch (code) {
    case IOCTL_READ_PCI_CONFIG:
        return RoundTrip<PciConfigDwordBlock>(input, inputSize, output, outputSize, returned,
                                              [&](PciConfigDwordBlock& b) { return ReadPciConfig(m, b); });
    case IOCTL_GET_PCI_SPACE:
    case IOCTL_SET_PCI_SPACE:
        // Reading and writing share one block and one handler; the code alone gives the direction.
        // The port and physical memory requests below do the same.
        return RoundTrip<PciSpaceBlock>(input, inputSize, output, outputSize, returned,
                                        [&](PciSpaceBlock& b) { return PciSpace(m, b, code == IOCTL_SET_PCI_SPACE); });
    case IOCTL_READ_IO_PORT:
    case IOCTL_WRITE_IO_PORT:
        return RoundTrip<PortIoBlock>(input, inputSize, output, outputSize, returned,
                                      [&](PortIoBlock& b) { return Port(m, b, code == IOCTL_WRITE_IO_PORT); });
    case IOCTL_GET_PHYSICAL_MEMORY:
    case IOCTL_SET_PHYSICAL_MEMORY:
        return RoundTrip<PhysicalIoBlock>(input, inputSize, output, outputSize, returned, [&](PhysicalIoBlock& b) {
            return Physical(m, b, code == IOCTL_SET_PHYSICAL_MEMORY);
        });
    case IOCTL_MAP_PHYSICAL_MEMORY:
        return RoundTrip<PhysicalMapBlock>(input, inputSize, output, outputSize, returned,
                                           [&](PhysicalMapBlock& b) { return Map(m, b); });
    // There is nothing to give back, so the output buffer is not looked at and returned stays 0 on
    // success too.
    case IOCTL_UNMAP_PHYSICAL_MEMORY: {
        PhysicalMapBlock block;
        if (!TakeBlock(input, inputSize, block))
            return EINVAL;
        return m.UnmapMemory(block.Get<PhysicalMapBlock::MappedAddress>(), block.Get<PhysicalMapBlock::Length>());
    }
    case IOCTL_GET_PAE_ENABLED:
        // The buffer's content is the caller's; it goes back as it came.
        if (input == nullptr || output == nullptr || inputSize != kPaeBufferSize || outputSize != kPaeBufferSize)
            return EINVAL;
        // memmove, because the two buffers may overlap without being the same.
        if (output != input)
            std::memmove(output, input, kPaeBufferSize);
        returned = kPaeBufferSize;
        return 0;
    default:
        return EINVAL;
    }
}
