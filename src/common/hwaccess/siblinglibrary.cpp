#include "common/hwaccess/siblinglibrary.h"

#include <stdexcept>

#include "common/platform/dynamiclibrary.h"

namespace {

constexpr const char* kLibraryName = "kestu_dl.dll";

ModuleHandle& LibraryHandle()
{
    static ModuleHandle handle = nullptr;
    return handle;
}

// Calls a summary entry point and its release entry point, as the table of wrappers
// names them.
std::string FetchSummary(const char* entryPoint, const char* releaseEntryPoint)
{
    LoadLowLevelLibrary();
    const char* (*summary)() = nullptr;
    if (!bindLibraryFunction(LibraryHandle(), summary, entryPoint))
        return std::string("<error>Failed to load ") + entryPoint + " function in " + kLibraryName + "!!!</error>";
    const char* text = summary();
    std::string copy = text != nullptr ? text : "";  // no text at all: an empty summary
    void (*release)() = nullptr;
    if (bindLibraryFunction(LibraryHandle(), release, releaseEntryPoint))
        release();
    return copy;
}

}  // namespace

bool LoadLowLevelLibrary()
{
    if (LibraryHandle() == nullptr)
        LibraryHandle() = loadLibraryOrThrow(kLibraryName);
    return LibraryHandle() != nullptr;
}

std::string dvmGetPCISummary()
{
    return FetchSummary("GetPCISummary", "FreeLastPCISummaryResult");
}

std::string dvmGetPCISlotSummary()
{
    return FetchSummary("GetPCISlotSummary", "FreeLastPCISlotSummaryResult");
}

std::string dvmGetCimLogicalDevices()
{
    return FetchSummary("GetCimLogicalDevices", "FreeLastCimLogicalDevicesResult");
}

std::string dvmGetIPMISummary()
{
    return FetchSummary("GetIPMISummary", "FreeLastIPMISummaryResult");
}

int dvmInitializeQvarnTranslator(const std::string& locale)
{
    if (!LoadLowLevelLibrary())
        throw std::runtime_error("Unable to load kestu_dl.dll!!!");
    int (*initialize)(const char*) = nullptr;
    if (!bindLibraryFunction(LibraryHandle(), initialize, "InitializeQvarnTranslator"))
        return 0;
    return initialize(locale.c_str());
}
