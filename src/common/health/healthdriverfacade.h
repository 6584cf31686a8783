#pragma once
#include <cstdint>

class Mutex;

// The one door to the server's health driver: one object per process, kept in the data
// repository under "healthDriverFacade". Counts are 0 and statuses false whenever the
// driver cannot be asked.
class HealthDriverFacade {
public:
    HealthDriverFacade() = default;
    HealthDriverFacade(const HealthDriverFacade&) = delete;
    HealthDriverFacade& operator=(const HealthDriverFacade&) = delete;

    virtual std::uint32_t fanSlotCount() = 0;
    virtual std::uint32_t tempCount() = 0;
    // Bit 0 of the slot's status word; `id` is the driver's 1-based slot id.
    virtual bool powerSlotStatus(std::uint32_t id) = 0;
    virtual std::uint32_t powerSlotCount() = 0;
    // The facade's own mutex; nothing in the subsystem takes it.
    virtual Mutex& getMutex() = 0;
    virtual ~HealthDriverFacade() = default;
};
