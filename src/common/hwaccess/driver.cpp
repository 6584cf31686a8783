#include "common/hwaccess/driver.h"

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>

#include "common/foundation/debuglog.h"
#include "common/foundation/textutil.h"
#include "common/hwaccess/runmodes.h"
#include "common/platform/devicechannel.h"
#include "common/platform/errortext.h"
#include "common/platform/mutex.h"
#include "interfaces/driverrequests.h"

namespace {

constexpr uint32_t kDriverMutexWaitMs = 9999;

// Built by the first closer, so it ends after the last one's end; a library unloaded
// with dlclose takes it along instead of losing it.
struct DriverState {
    Mutex mutex;
    std::once_flag openOnce;
    std::unique_ptr<DeviceChannel> device;
    uint32_t openError = 0;
    bool statusTaken = false;
    uint32_t openStatus = 0;
    std::atomic<int> closers{0};
};

DriverState& State()
{
    static DriverState state;
    return state;
}

thread_local uint32_t lastDriverError = 0;

// Linux has no service control manager; this is the error its absence reports.
constexpr int kNoServiceManager = ENOSYS;

std::string ServiceFailureText(const char* call, int line, int error)
{
    return FormatString("%s failed (driver, Line %d)\nError %d(%s)\n\n", call, line, error, ErrorText(error).c_str());
}

// A failure of the routine's first step, which ends it.
void ServiceManagerUnavailable(int line)
{
    LogMessage("%s\n", ServiceFailureText("OpenSCManager", line, kNoServiceManager).c_str());
}

}  // namespace

uint32_t InitializePhysicalHardware()
{
    DriverState& s = State();
    bool firstCall = false;
    std::call_once(s.openOnce, [&] {
        uint32_t error = 0;
        s.device = OpenDevice(kKernelDriverDevice, error);
        s.openError = error;
        firstCall = true;
    });
    if (s.device)
        return 0;
    LogMessage(
        "driver: InitializePhysicalHardware(): Unable to open or find jexadvmkd driver.  GetLastError returned %d\n",
        firstCall ? static_cast<int>(s.openError) : 0);
    return 1;
}

uint32_t OpenKernelDriverOnce()
{
    DriverState& s = State();
    ScopedMutexLock lock(s.mutex, kDriverMutexWaitMs);
    if (!s.statusTaken) {
        s.openStatus = InitializePhysicalHardware();
        s.statusTaken = true;
    }
    return s.openStatus;
}

uint32_t PmrDeviceIoControl(uint32_t code, void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                            uint32_t* bytesReturned)
{
    if (uint32_t status = OpenKernelDriverOnce())
        return status;
    DriverState& s = State();
    if (!s.device)
        return 1;
    uint32_t returned = 0;
    uint32_t error = s.device->Control(code, input, inputSize, output, outputSize, returned);
    if (bytesReturned != nullptr)
        *bytesReturned = returned;
    if (error == 0)
        return 0;
    lastDriverError = error;
    LogMessage("driver: PmrDeviceIoControl(): DeviceIoControl failed.  GetLastError() = %d\n", static_cast<int>(error));
    return error;
}

bool dvmIsDriverAvailable()
{
    InitializePhysicalHardware();
    return State().device != nullptr;
}

void CloseKernelDriver()
{
    State().device.reset();
}

uint32_t LastDriverError()
{
    return lastDriverError;
}

uint32_t GetPaeEnabled(void* buffer)
{
    uint32_t returned = 0;
    return PmrDeviceIoControl(IOCTL_GET_PAE_ENABLED, buffer, kPaeBufferSize, buffer, kPaeBufferSize, &returned);
}

bool IsFactoryMode()
{
    static const bool factory = dvmIsFactory() != 0;
    return factory;
}

void InstallDriver(const char*, const char*)
{
    ServiceManagerUnavailable(289);
}

void RemoveDriver(const char*)
{
    ServiceManagerUnavailable(407);
}

bool IsDriverInstalled(const char*)
{
    ServiceManagerUnavailable(547);
    return false;
}

KernelDriverCloser::KernelDriverCloser()
{
    ++State().closers;
}

KernelDriverCloser::~KernelDriverCloser()
{
    DriverState& s = State();
    if (--s.closers != 0)
        return;
    ScopedMutexLock lock(s.mutex, kDriverMutexWaitMs);
    if (s.statusTaken)
        CloseKernelDriver();
}
