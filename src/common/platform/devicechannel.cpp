#include "common/platform/devicechannel.h"

#include <mutex>

namespace {

struct BackendSlot {
    std::mutex lock;
    std::shared_ptr<DeviceBackend> backend;
};

BackendSlot& Slot() {
    static BackendSlot slot;
    return slot;
}

std::shared_ptr<DeviceBackend> CurrentBackend() {
    BackendSlot& slot = Slot();
    std::lock_guard<std::mutex> guard(slot.lock);
    if (!slot.backend) slot.backend = CreateDefaultDeviceBackend();
    return slot.backend;
}

}  // namespace

std::unique_ptr<DeviceChannel> OpenDevice(const std::string& name, uint32_t& error) {
    error = 0;
    return CurrentBackend()->Open(name, error);
}

void SetDeviceBackend(std::shared_ptr<DeviceBackend> backend) {
    BackendSlot& slot = Slot();
    std::lock_guard<std::mutex> guard(slot.lock);
    slot.backend = std::move(backend);
}
