#include "host/machinecheck.h"

#include <cstdlib>
#include <exception>

#include "standins/simmachine.h"

namespace pcidiag {

std::optional<std::string> SelectedMachineFault()
{
    const char* path = std::getenv(kMachineVariable);
    if (path == nullptr)
        return std::nullopt;
    try {
        LoadMachine(path, std::getenv(kMachineTraceVariable));
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

}  // namespace pcidiag
