/*
 * Passes each card operation on to a driver library entry point that is looked up by name at run
 * time. A wrapper gives CallEntry the function type and the name; Bind finds the address in the
 * module that Library supplies, and the call follows. The module handle is the sole state kept
 * here, so the order of initialize, load, open and close is up to the callers.
 */
#include "pci/quorveldriver.h"

#include <exception>
#include <mutex>

#include "common/foundation/debuglog.h"
#include "common/platform/dynamiclibrary.h"
#include "interfaces/quorvelentrypoints.h"

namespace {

// The library, loading it when it is not held yet; null when it does not load.
ModuleHandle Library()
{
    // Covers the check and the load together, so two first calls cannot both load. It is released
    // before the entry point runs: driver calls are not serialized here.
    static std::mutex lock;
    static ModuleHandle module = nullptr;  // kept for the process
    std::lock_guard<std::mutex> guard(lock);
    if (module == nullptr) {
        try {
            module = loadLibraryOrThrow("ZuqDrvrQuorvel.dll");
        } catch (const std::exception& e) {
            LogMessage("%s\n", e.what());  // tried again at the next call
        }
    }
    return module;
}

// The compiler cannot check Function against the library, so the type must match the entry point's
// real signature.
template <typename Function>
Function* Bind(const char* name)
{
    Function* function = nullptr;
    bindLibraryFunction(Library(), function, name);
    return function;
}

// Calls the entry point with the arguments; 0 without it.
template <typename Function, typename... Args>
auto CallEntry(const char* name, Args... args)
{
    Function* function = Bind<Function>(name);
    using Result = decltype(function(args...));
    // Result() is zero for a number and also valid for void, so one line serves both kinds of
    // entry point.
    if (function == nullptr)
        return Result();
    return function(args...);
}

}  // namespace

void QuorvelDriverInitialize()
{
    CallEntry<quorvel::DriverInitializeFn>("QuorvelDriverInitialize");
}

std::int32_t QuorvelDriverLoad()
{
    return CallEntry<quorvel::DriverLoadFn>("QuorvelDriverLoad");
}

std::int32_t QuorvelGetNumTotalCards()
{
    return CallEntry<quorvel::GetNumTotalCardsFn>("QuorvelGetNumTotalCards");
}

// Callers take 0 as a failed open, which a missing library therefore looks like too.
std::int32_t QuorvelOpenDevice(std::uint32_t index)
{
    return CallEntry<quorvel::OpenDeviceFn>("QuorvelOpenDevice", index);
}

std::int32_t QuorvelGetConfigStruct(std::uint32_t index, std::uint8_t* block)
{
    return CallEntry<quorvel::GetConfigStructFn>("QuorvelGetConfigStruct", index, block);
}

std::int32_t QuorvelGetBus(std::uint32_t index)
{
    return CallEntry<quorvel::GetBusFn>("QuorvelGetBus", index);
}

std::int32_t QuorvelGetUISlotNumber(std::uint32_t index)
{
    return CallEntry<quorvel::GetUISlotNumberFn>("QuorvelGetUISlotNumber", index);
}

std::int32_t QuorvelGetBARs(std::uint32_t index, std::uint32_t* bars)
{
    return CallEntry<quorvel::GetBARsFn>("QuorvelGetBARs", index, bars);
}

std::int32_t QuorvelRunCycle(std::uint32_t index, std::uint32_t* descriptor, std::uint8_t* target,
                             std::uint8_t* pattern, std::uint32_t size)
{
    return CallEntry<quorvel::RunCycleFn>("QuorvelRunCycle", index, descriptor, target, pattern, size);
}

void QuorvelCloseDevice(std::uint32_t index)
{
    CallEntry<quorvel::CloseDeviceFn>("QuorvelCloseDevice", index);
}

// The module handle stays held, so later calls still bind to the same module.
void QuorvelDriverUnload()
{
    CallEntry<quorvel::DriverUnloadFn>("QuorvelDriverUnload");
}

void QuorvelDriverCleanup()
{
    CallEntry<quorvel::DriverCleanupFn>("QuorvelDriverCleanup");
}
