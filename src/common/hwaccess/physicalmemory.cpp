#include "common/hwaccess/physicalmemory.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include "common/foundation/debuglog.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/textutil.h"
#include "common/hwaccess/driver.h"
#include "common/hwaccess/windowsosdevice.h"
#include "common/platform/debuggeroutput.h"

namespace {

const KernelDriverCloser closer;

uint32_t PhysicalRequest(uint32_t code, uint64_t address, uint8_t* data, uint32_t length, bool write)
{
    PhysicalIoBlock block;
    block.Set<PhysicalIoBlock::Address>(address);
    block.Set<PhysicalIoBlock::Length>(length);
    if (write)
        std::memcpy(block.Data(), data, length);
    uint32_t returned = 0;
    uint32_t status = PmrDeviceIoControl(code, block.data(), block.size(), block.data(), block.size(), &returned);
    if (status == 0 && !write)
        std::memcpy(data, block.Data(), length);
    return status;
}

// One access of one to four bytes; the refusal text goes to the debugger and is thrown.
// A length the block cannot carry is refused as the driver would refuse it.
bool PhysicalAccess(uint64_t address, uint8_t* data, uint32_t length, bool write)
{
    if (!dvmIsDriverAvailable())
        return true;
    bool fits = length >= 1 && length <= PhysicalIoBlock::kMaxData;
    uint32_t status = fits ? PhysicalRequest(write ? IOCTL_SET_PHYSICAL_MEMORY : IOCTL_GET_PHYSICAL_MEMORY, address,
                                             data, length, write)
                           : static_cast<uint32_t>(EINVAL);
    if (status == 0)
        return true;
    std::string text = FormatString("%s: addr:0x%x Return=%d lastError=%d\n",
                                    write ? "dvmSetPhysicalByte" : "dvmGetPhysicalByte", static_cast<uint32_t>(address),
                                    static_cast<int>(status), static_cast<int>(fits ? LastDriverError() : status));
    DebuggerOutput(text.c_str());
    throw PmrError(text);
}

template <typename T>
T ReadValue(uint64_t address)
{
    uint8_t bytes[sizeof(T)];
    std::memset(bytes, 0xFF, sizeof bytes);  // what is left when there is no driver to ask
    dvmGetPhysicalByte(address, bytes, sizeof bytes);
    return LoadLittleEndian<T>(bytes);
}

template <typename T>
bool WriteValue(uint64_t address, T value)
{
    uint8_t bytes[sizeof(T)];
    StoreLittleEndian<T>(bytes, value);
    return dvmSetPhysicalByte(address, bytes, sizeof bytes);
}

uint8_t IomemByte(uint32_t base, uint32_t offset, uint8_t value, bool write)
{
    if (!dvmIsDriverAvailable())
        return 0;
    uint64_t address = static_cast<uint32_t>(base + offset);
    uint32_t status =
        PhysicalRequest(write ? IOCTL_SET_PHYSICAL_MEMORY : IOCTL_GET_PHYSICAL_MEMORY, address, &value, 1, write);
    if (status == 0)
        return value;
    LogMessage("%s: PmrDeviceIoControl failure. Return = %d\n", write ? "IomemOut" : "IomemIn",
               static_cast<int>(status));
    return 0;
}

bool ReadThroughHealthDriver(void* destination, uint64_t address, uint64_t length, bool& read)
{
    try {
        WindowsOsDevice health;
        uint32_t low = static_cast<uint32_t>(address);
        read = length <= std::numeric_limits<uint32_t>::max() &&
               health.ReadPhysical(&low, destination, static_cast<uint32_t>(length));
        return true;
    } catch (int) {
        return false;
    }
}

}  // namespace

bool dvmGetPhysicalByte(uint64_t address, void* destination, uint32_t length)
{
    return PhysicalAccess(address, static_cast<uint8_t*>(destination), length, false);
}

bool dvmSetPhysicalByte(uint64_t address, const void* source, uint32_t length)
{
    uint8_t bytes[PhysicalIoBlock::kMaxData] = {};
    std::memcpy(bytes, source, std::min<uint32_t>(length, sizeof bytes));
    return PhysicalAccess(address, bytes, length, true);
}

uint8_t dvmGetPhysicalBYTE(uint64_t address)
{
    return ReadValue<uint8_t>(address);
}
uint16_t dvmGetPhysicalWORD(uint64_t address)
{
    return ReadValue<uint16_t>(address);
}
uint32_t dvmGetPhysicalDWORD(uint64_t address)
{
    return ReadValue<uint32_t>(address);
}
bool dvmSetPhysicalBYTE(uint64_t address, uint8_t value)
{
    return WriteValue(address, value);
}
bool dvmSetPhysicalWORD(uint64_t address, uint16_t value)
{
    return WriteValue(address, value);
}
bool dvmSetPhysicalDWORD(uint64_t address, uint32_t value)
{
    return WriteValue(address, value);
}

uint8_t IomemIn(uint32_t base, uint32_t offset)
{
    return IomemByte(base, offset, 0, false);
}
void IomemOut(uint32_t base, uint32_t offset, uint8_t value)
{
    IomemByte(base, offset, value, true);
}

uint32_t MapPhysicalMemory(uint64_t* mappedAddress, PhysicalMapBlock& block)
{
    uint32_t returned = 0;
    uint32_t status = PmrDeviceIoControl(IOCTL_MAP_PHYSICAL_MEMORY, block.data(), block.size(), block.data(),
                                         block.size(), &returned);
    *mappedAddress = block.Get<PhysicalMapBlock::MappedAddress>();
    return status;
}

uint32_t UnMapPhysicalMemory(PhysicalMapBlock& block)
{
    uint32_t returned = 0;
    return PmrDeviceIoControl(IOCTL_UNMAP_PHYSICAL_MEMORY, block.data(), block.size(), nullptr, 0, &returned);
}

uint64_t readPhysicalMemory(void* destination, uint64_t address, uint64_t length)
{
    bool read = false;
    if (ReadThroughHealthDriver(destination, address, length, read))
        return read ? length : 0;
    PhysicalMapBlock block;
    block.Set<PhysicalMapBlock::Address>(address);
    block.Set<PhysicalMapBlock::Length>(length);
    uint64_t mapped = 0;
    if (MapPhysicalMemory(&mapped, block) != 0 || mapped == 0)
        return 0;
    std::memcpy(destination, reinterpret_cast<const void*>(static_cast<uintptr_t>(mapped)), length);
    UnMapPhysicalMemory(block);
    return length;
}
