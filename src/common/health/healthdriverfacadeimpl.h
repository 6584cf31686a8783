#pragma once
#include <cstdint>
#include <memory>

#include "common/health/healthdriverfacade.h"
#include "common/platform/mutex.h"

class MetaDataRegistry;
class OsDevice;

// The portable facade: every request goes through openDevice, which opens nothing
// here; the platform's facade supplies the device.
class HealthDriverFacadeImpl : public HealthDriverFacade {
public:
    // Request kinds handed to openDevice.
    static constexpr std::uint32_t kEventLogDevice = 0;
    static constexpr std::uint32_t kDataDevice = 1;
    static constexpr std::uint32_t kEnvironmentDevice = 2;
    static constexpr std::uint32_t kKind3Device = 3;

    HealthDriverFacadeImpl();
    ~HealthDriverFacadeImpl() override;

    std::uint32_t fanSlotCount() override;
    std::uint32_t tempCount() override;
    bool powerSlotStatus(std::uint32_t id) override;
    std::uint32_t powerSlotCount() override;
    Mutex& getMutex() override;

    virtual bool isDriverVersion34OrLater() = 0;
    virtual void noOperation() {}
    // A device ready for one request, or null.
    virtual OsDevice* openDevice(std::uint32_t kind);
    // Closes and deletes a device from openDevice; null is ignored.
    virtual void closeDevice(OsDevice* device) = 0;

    // This facade's own registry, made by its constructor.
    MetaDataRegistry& registry() const { return *registry_; }

private:
    Mutex mutex_;
    std::unique_ptr<MetaDataRegistry> registry_;
};
