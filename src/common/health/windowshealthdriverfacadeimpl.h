#pragma once
#include <cstdint>

#include "common/health/healthdriverfacadeimpl.h"

// The facade that reaches the health-driver device: each openDevice opens the device
// anew, closeDevice closes and deletes it.
class WindowsHealthDriverFacadeImpl : public HealthDriverFacadeImpl {
public:
    WindowsHealthDriverFacadeImpl() = default;
    ~WindowsHealthDriverFacadeImpl() override = default;

    // False when the version cannot be read.
    bool isDriverVersion34OrLater() override;
    OsDevice* openDevice(std::uint32_t kind) override;
    void closeDevice(OsDevice* device) override;

    // Leaves the outputs as they are when the driver does not answer.
    virtual void getDriverVersion(std::uint16_t* major, std::uint16_t* minor, std::uint16_t* build);
};
