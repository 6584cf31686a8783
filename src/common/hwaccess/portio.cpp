/*
 * Reads and writes I/O ports through one of two drivers, chosen afresh at every call. When the
 * kernel driver is available it takes the request as a PortIoBlock, and the health driver is not
 * tried even if that request fails. Otherwise a WindowsOsDevice is created for the single access
 * and destroyed after it. The functions named by width only fix the width argument.
 */
#include "common/hwaccess/portio.h"

#include "common/foundation/debuglog.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/textutil.h"
#include "common/hwaccess/driver.h"
#include "common/hwaccess/windowsosdevice.h"
#include "common/platform/debuggeroutput.h"
#include "interfaces/driverrequests.h"

namespace {

const KernelDriverCloser closer;

bool IsCmosPort(uint32_t port)
{
    return port == 0x70 || port == 0x71;
}

// The refusal goes to the debugger whatever the log switch says.
[[noreturn]] void RefuseCmos(const std::string& text)
{
    DebuggerOutput(text.c_str());
    throw PmrError(text);
}

// One block serves as both input and output, so the driver's reply overwrites the request and the
// value read is taken from its Value field. IoportOut ignores the result.
uint32_t KernelPort(uint32_t code, uint32_t port, uint32_t width, uint32_t value)
{
    PortIoBlock block;
    block.Set<PortIoBlock::Port>(port);
    block.Set<PortIoBlock::Width>(width);
    block.Set<PortIoBlock::Value>(value);
    uint32_t returned = 0;
    uint32_t status = PmrDeviceIoControl(code, block.data(), block.size(), block.data(), block.size(), &returned);
    if (status != 0) {
        bool read = code == IOCTL_READ_IO_PORT;
        LogMessage("portio: %s(): PmrDeviceIoControl(%s...) failure. Return = %d\n", read ? "IoportIn" : "IoportOut",
                   read ? "IOCTL_READ_IO_PORT" : "IOCTL_WRITE_IO_PORT", static_cast<int>(status));
        // A failed read looks the same to the caller as a port that holds 0; only the log tells
        // them apart.
        return 0;
    }
    return block.Get<PortIoBlock::Value>();
}

// Packs a request for the health driver; ReadPort leaves its answer in the Value field of the same
// record.
HealthPortRecord PortRecord(uint32_t port, uint32_t width, uint32_t value)
{
    HealthPortRecord record;
    record.Set<HealthPortRecord::Width>(static_cast<uint8_t>(width));
    record.Set<HealthPortRecord::Port>(port);
    record.Set<HealthPortRecord::Value>(value);
    return record;
}

}  // namespace

uint32_t IoportIn(uint32_t port, uint32_t width)
{
    if (dvmIsDriverAvailable()) {
        // Tested before the request is built, so a refused port never reaches the kernel driver
        // and the exception goes to the caller.
        if (IsCmosPort(port))
            RefuseCmos(FormatString("IoportIn: portaddr:0x%x\n", port));
        return KernelPort(IOCTL_READ_IO_PORT, port, width, 0);
    }
    // Only a thrown int is taken to mean that there is no health driver; other exceptions pass on
    // to the caller.
    try {
        WindowsOsDevice health;
        HealthPortRecord record = PortRecord(port, width, 0);
        if (health.ReadPort(record))
            return record.Get<HealthPortRecord::Value>();
        LogMessage("Health Driver IOCTL Failed");
    } catch (int) {
        // no health driver either
    }
    return 0;
}

void IoportOut(uint32_t port, uint32_t width, uint32_t value)
{
    if (dvmIsDriverAvailable()) {
        if (IsCmosPort(port))
            RefuseCmos(FormatString("IoportOut: portaddr:0x%x value:0x%x\n", port, value));
        KernelPort(IOCTL_WRITE_IO_PORT, port, width, value);
        return;
    }
    try {
        WindowsOsDevice health;
        HealthPortRecord record = PortRecord(port, width, value);
        health.WritePort(record);
    } catch (int) {
        // no health driver either
    }
}

// The result is passed on as the driver gave it, without masking to the low byte.
uint32_t IoportInBYTE(uint32_t port)
{
    return IoportIn(port, 1);
}
uint32_t IoportInWORD(uint32_t port)
{
    return IoportIn(port, 2);
}
uint32_t IoportInDWORD(uint32_t port)
{
    return IoportIn(port, 4);
}
void IoportOutBYTE(uint32_t port, uint8_t value)
{
    IoportOut(port, 1, value);
}
void IoportOutWORD(uint32_t port, uint16_t value)
{
    IoportOut(port, 2, value);
}
void IoportOutDWORD(uint32_t port, uint32_t value)
{
    IoportOut(port, 4, value);
}
