#include "standins/sim/processmachine.h"

#include <mutex>

std::shared_ptr<SimMachine> ShareProcessMachine(std::shared_ptr<SimMachine> machine)
{
    static std::mutex lock;
    static std::shared_ptr<SimMachine> held;
    std::lock_guard<std::mutex> guard(lock);
    if (!held)
        held = std::move(machine);
    return held;
}
