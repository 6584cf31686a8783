#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/hwaccess/osdevice.h"
#include "common/platform/devicechannel.h"
#include "interfaces/healthrequests.h"

// The health-driver device. The constructor opens it and throws the integer -1 when it
// does not open; the end of the object closes it.
class WindowsOsDevice : public BaseOsDevice {
public:
    WindowsOsDevice();
    ~WindowsOsDevice() override;
    WindowsOsDevice(const WindowsOsDevice&) = delete;
    WindowsOsDevice& operator=(const WindowsOsDevice&) = delete;

    bool submitEvRequest(uint8_t* request, std::size_t size, uint32_t* actualSize) override;
    bool submitXevRequest(EventLogRequest& request) override;
    bool submitDtRequest(HealthRequest& request) override;
    bool submitRequestKind3(HealthRequest& request) override;
    bool submitRequestKind4(HealthRequest& request) override;
    bool submitDataTableIoctl(uint8_t* block, std::size_t size) override;
    bool submitTs(HealthRequest& request) override;
    bool submitSdrInfoRequest(HealthRequest& request) override;
    bool submitSdrExtensionRequest(HealthRequest& request) override;

    // Closes the device and releases the SDR reply areas; a second call does nothing.
    virtual void Close();
    // One control request. A closed device sends nothing and answers false.
    virtual bool HealthDeviceIoControl(uint32_t code, const void* input, uint32_t inputSize, void* output,
                                       uint32_t outputSize, uint32_t* bytesReturned);
    virtual bool ReadPhysical(const uint32_t* physicalAddress, void* destination, uint32_t length);
    virtual bool WritePort(HealthPortRecord& record);
    virtual bool ReadPort(HealthPortRecord& record);

    void getWindowsHealthDriverVersion(uint16_t* major, uint16_t* minor, uint16_t* build);

    // The system's error code of the last refused request.
    uint32_t LastError() const { return lastError_; }

private:
    bool SdrRequest(HealthRequest& request, const void* input, uint32_t inputSize, uint32_t code);
    bool ReadEnvironmentVariable(uint8_t* request, std::size_t size, uint32_t* requestedSize, uint32_t* actualSize);
    bool WriteEnvironmentVariable(uint8_t* request, std::size_t size, uint32_t* requestedSize);

    std::unique_ptr<DeviceChannel> device_;
    uint32_t lastError_ = 0;
    // The SDR replies handed out, valid until the device closes.
    std::vector<std::unique_ptr<std::array<uint8_t, 1024>>> sdrReplies_;
};

// Whether the health driver's device opens; decided at the first call.
bool dvmIsHealthDriverPresent();
// Back to the state before the first call: the device is tried again. For tests, and a
// host that reloads the library.
void ResetHealthDriverPresence();
// The physical slot the health driver reports for a function: 0 without the driver or
// when it knows no slot, 255 when the request fails.
uint8_t dvmGetPciSlotNumber(uint8_t bus, uint8_t device, uint8_t function);
