#pragma once
#include <cstddef>
#include <cstdint>

#include "interfaces/healthrequest.h"

class HealthDriverFacade;
class HealthDriverFacadeImpl;
class OsDevice;

// A new platform facade, or null when it cannot be allocated.
HealthDriverFacade* CreateHealthDriverFacade();
// The process's facade from the data repository, created and stored on first use; null
// when there is no repository or no facade could be made (the next call tries again).
HealthDriverFacade* getHealthDriverFacade();
// Whether the health driver may be used: decided at the first call, the same answer for
// the rest of the process; logged at every call.
bool dvmIsHealthAvailable();
// Back to the state before first use: availability is decided again and the facade kept
// in the repository is deleted and forgotten. For tests, and a host that reloads the
// library.
void ResetHealthGateway();

// The process's facade as its implementation, or null.
HealthDriverFacadeImpl* HealthFacadeImpl();

// A device opened through the facade for one request or a short series of them,
// closed and deleted when the object ends, on every path.
class HealthDevice {
public:
    HealthDevice(HealthDriverFacadeImpl* facade, std::uint32_t kind);
    ~HealthDevice();
    HealthDevice(const HealthDevice&) = delete;
    HealthDevice& operator=(const HealthDevice&) = delete;

    explicit operator bool() const { return device_ != nullptr; }
    // True when the driver answered.
    bool Submit(HealthRequest& request);
    bool Submit(std::uint8_t* block, std::size_t size, std::uint32_t* actualSize);

private:
    HealthDriverFacadeImpl* facade_;
    OsDevice* device_;
};

// One data-table request (kind 1) for `length` bytes of `type` into `reply`.
HealthRequest DataTableRequest(std::uint32_t type, std::uint32_t index, std::uint32_t subIndex, std::uint32_t length,
                               void* reply);

// Sleeps `seconds` through the injectable sleep, in steps it takes.
void HealthSleepSeconds(std::uint32_t seconds);

// What became of one request.
enum class HealthOutcome { NoDevice, NoAnswer, Answered };
// Opens a device of `kind`, submits the request, closes the device.
HealthOutcome AskHealthDriver(HealthDriverFacadeImpl* facade, std::uint32_t kind, HealthRequest& request);
