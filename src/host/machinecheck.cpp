#include "host/machinecheck.h"

#include <cstdlib>
#include <exception>
#include <memory>

#include "standins/sim/processmachine.h"
#include "standins/sim/simmachine.h"

namespace pcidiag {

std::optional<std::string> SelectedMachineFault()
{
    const char* path = std::getenv(kMachineVariable);
    if (path == nullptr)
        return std::nullopt;
    std::shared_ptr<SimMachine> machine;
    try {
        machine = LoadMachine(path, std::getenv(kMachineTraceVariable));
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
    // Reading a large description costs more than all the rest of an id; the component
    // and its sibling library take this machine instead of reading it again.
    ShareProcessMachine(machine);
    return std::nullopt;
}

}  // namespace pcidiag
