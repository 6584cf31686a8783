#pragma once
#include <cstddef>
#include <cstdint>

#include "interfaces/healthrequest.h"

// A device that carries health-driver requests.
class OsDevice {
public:
    // Sends the request block (`size` bytes at `request`) by its kind; `actualSize` is
    // used by kind 2 only. True when the driver carried it out.
    virtual bool submitRequest(uint8_t* request, std::size_t size, uint32_t* actualSize) = 0;
    virtual ~OsDevice() = default;

    bool submitRequest(HealthRequest& request, uint32_t* actualSize = nullptr)
    {
        return submitRequest(request.data(), request.size(), actualSize);
    }
};

// Dispatches requests by kind, one at a time across the process.
class BaseOsDevice : public OsDevice {
public:
    using OsDevice::submitRequest;
    bool submitRequest(uint8_t* request, std::size_t size, uint32_t* actualSize) override;
    ~BaseOsDevice() override = default;

    virtual bool submitEvRequest(uint8_t* request, std::size_t size, uint32_t* actualSize) = 0;
    virtual bool submitXevRequest(EventLogRequest& request) = 0;
    virtual bool submitDtRequest(HealthRequest& request) = 0;
    virtual bool submitRequestKind3(HealthRequest& request) = 0;
    virtual bool submitRequestKind4(HealthRequest& request) = 0;
    virtual bool submitRequestKind5(TableRecordRequest& request);
    // Sends the first 16 bytes of `block` and receives into the block from byte 16 on,
    // (16-bit value at byte 2) + 2 bytes; `size` is the block's size.
    virtual bool submitDataTableIoctl(uint8_t* block, std::size_t size) = 0;
    virtual bool submitTs(HealthRequest& request) = 0;
    virtual bool submitSdrInfoRequest(HealthRequest& request) = 0;
    virtual bool submitSdrExtensionRequest(HealthRequest& request) = 0;
};
