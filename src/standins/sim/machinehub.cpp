#include "standins/sim/machinehub.h"

#include <exception>

#include <dlfcn.h>

#include "common/platform/dynamiclibrary.h"

namespace {

using ShareFunction = void*(void* candidate);

constexpr const char* kHubLibrary = "libsimmachinehub.so";

ShareFunction* HubFunction()
{
    static ShareFunction* const share = []() -> ShareFunction* {
        ModuleHandle module = dlopen(kHubLibrary, RTLD_NOW | RTLD_NOLOAD);
        if (module == nullptr) {
            try {
                module = loadLibraryOrThrow(kHubLibrary);
            } catch (const std::exception&) {
                return nullptr;  // no hub: this library keeps a machine of its own
            }
        }
        ShareFunction* function = nullptr;
        bindLibraryFunction(module, function, "SimMachineHubShare");
        return function;
    }();
    return share;
}

}  // namespace

void OpenMachineHubIn(const std::string& directory)
{
    // Held for the life of the process, as the machine it keeps.
    dlopen((directory + kHubLibrary).c_str(), RTLD_NOW | RTLD_LOCAL);
}

std::shared_ptr<SimMachine> ShareProcessMachine(std::shared_ptr<SimMachine> machine)
{
    ShareFunction* share = HubFunction();
    if (share == nullptr)
        return machine;
    // The hub keeps its copy for the life of the process, so the machine outlives every
    // library that holds it.
    auto* offered = machine ? new std::shared_ptr<SimMachine>(machine) : nullptr;
    auto* held = static_cast<std::shared_ptr<SimMachine>*>(share(offered));
    if (held != offered)
        delete offered;
    return held ? *held : nullptr;
}
