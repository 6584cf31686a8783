/*
 * Keeps one shared machine pointer for the whole process behind a mutex. One function fills it
 * only while it is empty, the other swaps it unconditionally; both return shared ownership, so a
 * caller's machine outlives a later swap.
 */
#include "standins/sim/processmachine.h"

#include <mutex>
#include <utility>

namespace {

struct MachineSlot {
    std::mutex lock;
    std::shared_ptr<SimMachine> held;
};

MachineSlot& Slot()
{
    static MachineSlot slot;
    return slot;
}

}  // namespace

std::shared_ptr<SimMachine> ShareProcessMachine(std::shared_ptr<SimMachine> machine)
{
    MachineSlot& slot = Slot();
    std::lock_guard<std::mutex> guard(slot.lock);
    if (!slot.held)
        slot.held = std::move(machine);
    return slot.held;
}

std::shared_ptr<SimMachine> ReplaceProcessMachine(std::shared_ptr<SimMachine> machine)
{
    MachineSlot& slot = Slot();
    std::lock_guard<std::mutex> guard(slot.lock);
    return std::exchange(slot.held, std::move(machine));
}
