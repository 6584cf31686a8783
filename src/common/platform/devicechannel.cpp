/*
 * Opens devices through one process-wide backend, made at first need by the installed factory and
 * replaceable at run time. OpenDevice takes a shared reference under the lock but opens outside
 * it, so a slow open holds up no one and a replaced backend survives until the open returns.
 */
#include "common/platform/devicechannel.h"

#include <cerrno>
#include <mutex>
#include <utility>

namespace {

struct BackendSlot {
    std::mutex lock;
    std::shared_ptr<DeviceBackend> backend;
};

BackendSlot& Slot()
{
    static BackendSlot slot;
    return slot;
}

DeviceBackendFactory& DefaultFactory()
{
    // A plain pointer set to null needs no construction order, so a factory can be installed
    // during static initialisation.
    static DeviceBackendFactory factory = nullptr;
    return factory;
}

std::shared_ptr<DeviceBackend> CurrentBackend()
{
    BackendSlot& slot = Slot();
    std::lock_guard<std::mutex> guard(slot.lock);
    if (!slot.backend && DefaultFactory())
        slot.backend = DefaultFactory()();
    return slot.backend;
}

}  // namespace

std::unique_ptr<DeviceChannel> OpenDevice(const std::string& name, uint32_t& error)
{
    error = 0;
    const std::shared_ptr<DeviceBackend> backend = CurrentBackend();
    if (!backend) {
        error = ENODEV;
        return nullptr;
    }
    return backend->Open(name, error);
}

void InstallDefaultDeviceBackend(DeviceBackendFactory factory)
{
    DefaultFactory() = factory;
}

std::shared_ptr<DeviceBackend> SetDeviceBackend(std::shared_ptr<DeviceBackend> backend)
{
    BackendSlot& slot = Slot();
    std::lock_guard<std::mutex> guard(slot.lock);
    // The old backend is handed out, not destroyed under the lock.
    return std::exchange(slot.backend, std::move(backend));
}
