/*
 * Decides once whether the health driver may be used, keeps the single facade in the data
 * repository, and carries requests to the driver. A request is built by DataTableRequest and
 * passed to AskHealthDriver, which holds a HealthDevice just long enough to submit it. The
 * availability check itself creates the facade and opens a device, so the first call to
 * dvmIsHealthAvailable can do far more work than later ones.
 */
#include "common/health/healthgateway.h"

#include <new>
#include <optional>
#include <string>

#include "common/foundation/debuglog.h"
#include "common/foundation/systime.h"
#include "common/foundation/xmlobject.h"
#include "common/health/windowshealthdriverfacadeimpl.h"
#include "common/hwaccess/datarepository.h"
#include "common/hwaccess/osdevice.h"
#include "common/hwaccess/runmodes.h"
#include "common/system/sysconf.h"
#include "common/system/systemidentity.h"

namespace {

const char kFacadeKey[] = "healthDriverFacade";
const char kSupportedPath[] = "APPARATUS[@name='HealthController' @type='Health']/@supported";
constexpr std::int16_t kLongestSleepMs = 10000;

// Whether the driver may be used, once decided.
std::optional<bool>& Availability()
{
    // Being local to the function, the value is set up on first use and does not depend on the
    // initialisation order of other files.
    static std::optional<bool> available;
    return available;
}

// Whether the sysconf entry leaves the driver switched on; only "no" switches it off.
bool SupportedBySysconf()
{
    try {
        XmlObject system(GetUnprobedDeviceXmlString());
        // The comparison is exact, so "No" or "false" leaves the driver switched on.
        if (system.GetValue(kSupportedPath, "yes", false) == "no") {
            LogMessage("APPARATUS[@name='HealthController' @type='Health']/@supported = false\n");
            return false;
        }
    } catch (...) {
        LogMessage("dvmIsHealthAvailable: Unable to read sysconf.xml, assuming that health is available.\n");
    }
    return true;
}

bool ComputeAvailability()
{
    // Read before the other conditions, so its log line appears even when one of them rules the
    // driver out.
    bool supported = SupportedBySysconf();
    if (!dvmUseHealthDriver() || dvmIsMachineIdUnknown() || !supported)
        return false;
    // Opening a device is the final test; a null facade gives no device and so false. The device
    // is closed again on return.
    HealthDevice device(HealthFacadeImpl(), HealthDriverFacadeImpl::kEventLogDevice);
    return static_cast<bool>(device);
}

}  // namespace

HealthDriverFacade* CreateHealthDriverFacade()
{
    try {
        // The nothrow form covers only the memory of the object itself; its constructor can still
        // throw, which the handler turns into null.
        return new (std::nothrow) WindowsHealthDriverFacadeImpl;
    } catch (...) {
        return nullptr;  // a part of the facade could not be built
    }
}

HealthDriverFacade* getHealthDriverFacade()
{
    DataRepository* repository = GetDataRepository();
    if (repository == nullptr)
        return nullptr;
    // The repository hands back a bare void pointer, so the type stored and the type cast to must
    // both be HealthDriverFacade*.
    if (void* stored = repository->Get(kFacadeKey))
        return static_cast<HealthDriverFacade*>(stored);
    HealthDriverFacade* facade = CreateHealthDriverFacade();
    if (facade != nullptr)
        repository->Set(kFacadeKey, facade);
    return facade;
}

bool dvmIsHealthAvailable()
{
    std::optional<bool>& available = Availability();
    // The answer is stored only after ComputeAvailability returns, so nothing called from there
    // may ask dvmIsHealthAvailable, or it would start the decision again.
    if (!available)
        available = ComputeAvailability();
    LogMessage("dvmIsHealthAvailable: HealthDriverAvailable = %d\n", *available ? 1 : 0);
    return *available;
}

void ResetHealthGateway()
{
    Availability().reset();
    DataRepository* repository = GetDataRepository();
    if (repository == nullptr)
        return;
    // Pointers to the old facade are dead from here on; erasing the key makes the next
    // getHealthDriverFacade build a new one.
    delete static_cast<HealthDriverFacade*>(repository->Get(kFacadeKey));
    repository->Erase(kFacadeKey);
}

HealthDriverFacadeImpl* HealthFacadeImpl()
{
    return dynamic_cast<HealthDriverFacadeImpl*>(getHealthDriverFacade());
}

HealthDevice::HealthDevice(HealthDriverFacadeImpl* facade, std::uint32_t kind)
    : facade_(facade), device_(facade != nullptr ? facade->openDevice(kind) : nullptr)
{}

HealthDevice::~HealthDevice()
{
    // A device exists only if the facade was not null, so the facade needs no check of its own. It
    // must outlive this object.
    if (device_ != nullptr)
        facade_->closeDevice(device_);
}

bool HealthDevice::Submit(HealthRequest& request)
{
    return device_ != nullptr && device_->submitRequest(request);
}

bool HealthDevice::Submit(std::uint8_t* block, std::size_t size, std::uint32_t* actualSize)
{
    return device_ != nullptr && device_->submitRequest(block, size, actualSize);
}

HealthOutcome AskHealthDriver(HealthDriverFacadeImpl* facade, std::uint32_t kind, HealthRequest& request)
{
    HealthDevice device(facade, kind);
    if (!device)
        return HealthOutcome::NoDevice;
    return device.Submit(request) ? HealthOutcome::Answered : HealthOutcome::NoAnswer;
}

HealthRequest DataTableRequest(std::uint32_t type, std::uint32_t index, std::uint32_t subIndex, std::uint32_t length,
                               void* reply)
{
    // The request refers to the caller's buffer, which must hold `length` bytes and stay alive
    // until the request has been submitted.
    HealthRequest request;
    request.Set<HealthRequest::Kind>(1);
    request.Set<HealthRequest::Type>(type);
    request.Set<HealthRequest::Index>(index);
    request.Set<HealthRequest::SubIndex>(subIndex);
    request.Set<HealthRequest::Length>(length);
    request.SetBufferPointer(reply);
    return request;
}

void HealthSleepSeconds(std::uint32_t seconds)
{
    // The product is taken in 64 bits, as 32 would overflow past 4,294,967 seconds. A wait of 25
    // seconds becomes steps of 10000, 10000 and 5000 ms, each within a 16-bit value; 0 seconds
    // does not sleep at all.
    for (std::uint64_t left = std::uint64_t{seconds} * 1000; left > 0;) {
        auto step = static_cast<std::int16_t>(left < kLongestSleepMs ? left : kLongestSleepMs);
        SleepMs(step);
        left -= static_cast<std::uint64_t>(step);
    }
}
