#include "common/hwaccess/pciconfig.h"

#include <cstring>
#include <stdexcept>

#include "common/foundation/debuglog.h"
#include "common/hwaccess/driver.h"
#include "interfaces/driverrequests.h"

namespace {

const KernelDriverCloser closer;

uint8_t ByteOffset(uint8_t index, unsigned width)
{
    return static_cast<uint8_t>(index * width);
}

PciSpaceBlock SpaceBlock(uint16_t length, uint8_t bus, uint8_t device, uint8_t function, uint8_t offset)
{
    PciSpaceBlock block;
    block.Set<PciSpaceBlock::Bus>(bus);
    block.Set<PciSpaceBlock::Device>(device);
    block.Set<PciSpaceBlock::Function>(function);
    block.Set<PciSpaceBlock::Offset>(offset);
    block.Set<PciSpaceBlock::Length>(length);
    return block;
}

uint32_t SendSpace(uint32_t code, PciSpaceBlock& block)
{
    uint32_t returned = 0;
    return PmrDeviceIoControl(code, block.data(), block.size(), block.data(), block.size(), &returned);
}

// Writes `width` bytes of the value at index × width; nothing is reported but the log.
void WriteConfig(uint8_t bus, uint8_t device, uint8_t function, uint8_t index, uint32_t value, unsigned width,
                 const char* name)
{
    if (!dvmIsDriverAvailable())
        throw -1;
    uint8_t bytes[4];
    StoreLittleEndian<uint32_t>(bytes, value);
    if (DiagDriverSetPciSpace(bytes, static_cast<uint16_t>(width), bus, device, function, ByteOffset(index, width)) !=
        0)
        LogMessage("%s - unable to write to pci config space\n", name);
}

}  // namespace

uint32_t dvmGetPciConfigDWORD(uint8_t bus, uint8_t device, uint8_t function, uint8_t dwordIndex)
{
    PciConfigDwordBlock block;
    block.Set<PciConfigDwordBlock::Bus>(bus);
    block.Set<PciConfigDwordBlock::Device>(device);
    block.Set<PciConfigDwordBlock::Function>(function);
    block.Set<PciConfigDwordBlock::Register>(ByteOffset(dwordIndex, 4));
    block.Set<PciConfigDwordBlock::Value>(0xFFFFFFFF);
    uint32_t returned = 0;
    if (PmrDeviceIoControl(IOCTL_READ_PCI_CONFIG, block.data(), block.size(), block.data(), block.size(), &returned) !=
        0)
        throw std::domain_error("PCI config space access via driver failed");
    return block.Get<PciConfigDwordBlock::Value>();
}

uint16_t dvmGetPciConfigWORD(uint8_t bus, uint8_t device, uint8_t function, uint8_t wordIndex)
{
    uint32_t dword = dvmGetPciConfigDWORD(bus, device, function, static_cast<uint8_t>(wordIndex / 2));
    return static_cast<uint16_t>(wordIndex % 2 != 0 ? dword >> 16 : dword);
}

uint8_t dvmGetPciConfigBYTE(uint8_t bus, uint8_t device, uint8_t function, uint8_t byteOffset)
{
    uint32_t dword = dvmGetPciConfigDWORD(bus, device, function, static_cast<uint8_t>(byteOffset / 4));
    return static_cast<uint8_t>(dword >> (8 * (byteOffset % 4)));
}

void udvmSetPciConfigDWORD(uint8_t bus, uint8_t device, uint8_t function, uint8_t dwordIndex, uint32_t value)
{
    WriteConfig(bus, device, function, dwordIndex, value, 4, "udvmSetPciConfigDWORD");
}

void dvmSetPciConfigWORD(uint8_t bus, uint8_t device, uint8_t function, uint8_t wordIndex, uint16_t value)
{
    WriteConfig(bus, device, function, wordIndex, value, 2, "dvmSetPciConfigWORD");
}

void dvmSetPciConfigBYTE(uint8_t bus, uint8_t device, uint8_t function, uint8_t byteOffset, uint8_t value)
{
    WriteConfig(bus, device, function, byteOffset, value, 1, "dvmSetPciConfigBYTE");
}

uint32_t DiagDriverGetPciSpace(void* destination, uint16_t length, uint8_t bus, uint8_t device, uint8_t function,
                               uint8_t offset)
{
    if (length > PciSpaceBlock::kMaxData) {
        LogMessage("DiagDriverGetPciSpace trying to write too big a buffer\n");
        return 1;
    }
    PciSpaceBlock block = SpaceBlock(length, bus, device, function, offset);
    uint32_t status = SendSpace(IOCTL_GET_PCI_SPACE, block);
    if (status == 0)
        std::memcpy(destination, block.Data(), length);
    return status;
}

uint32_t DiagDriverSetPciSpace(const void* source, uint16_t length, uint8_t bus, uint8_t device, uint8_t function,
                               uint8_t offset)
{
    if (length > PciSpaceBlock::kMaxData) {
        LogMessage("DiagDriverSetPciSpace trying to write too big a buffer\n");
        return 1;
    }
    PciSpaceBlock block = SpaceBlock(length, bus, device, function, offset);
    std::memcpy(block.Data(), source, length);
    return SendSpace(IOCTL_SET_PCI_SPACE, block);
}
