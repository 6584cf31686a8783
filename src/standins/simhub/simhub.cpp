// The meeting point of the simulated machine in one process. The component, the
// stand-ins of the vendor libraries and the tests each carry the stand-in layer; the
// first of them to load a machine leaves it here and the others take that one, so a
// write through one library is seen through all.
#include <mutex>

extern "C" __attribute__((visibility("default"))) void* SimMachineHubShare(void* candidate)
{
    static std::mutex lock;
    static void* held = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (held == nullptr)
        held = candidate;
    return held;
}
