/*
 * Calls entry points of kestu_dl.dll through one module handle kept for the process. Each summary
 * function names a pair of entry points, one giving a text and one releasing it, and ReadSummary
 * runs the pair around a reader. The text belongs to the library and is valid only until the
 * release, so a reader must not keep the pointer; FetchSummary is the reader that copies it.
 */
#include "common/hwaccess/siblinglibrary.h"

#include <stdexcept>

#include "common/platform/dynamiclibrary.h"

namespace {

constexpr const char* kLibraryName = "kestu_dl.dll";

// Null until a load succeeds; returned by reference so that LoadLowLevelLibrary can fill it.
ModuleHandle& LibraryHandle()
{
    static ModuleHandle handle = nullptr;
    return handle;
}

void Release(const char* releaseEntryPoint)
{
    void (*release)() = nullptr;
    // When the library has no such entry point, nothing is called.
    if (bindLibraryFunction(LibraryHandle(), release, releaseEntryPoint))
        release();
}

// Calls a summary entry point, lends its text to read, then calls its release entry
// point, as the table of wrappers names them.
void ReadSummary(const char* entryPoint, const char* releaseEntryPoint, const std::function<void(const char*)>& read)
{
    LoadLowLevelLibrary();
    const char* (*summary)() = nullptr;
    if (!bindLibraryFunction(LibraryHandle(), summary, entryPoint)) {
        // The temporary string lives until read returns, so the pointer stays valid for the
        // reader. No summary was made, so nothing is released.
        read((std::string("<error>Failed to load ") + entryPoint + " function in " + kLibraryName + "!!!</error>")
                 .c_str());
        return;
    }
    const char* text = summary();
    try {
        read(text != nullptr ? text : "");  // no text at all: an empty summary
    } catch (...) {
        Release(releaseEntryPoint);  // a reader's failure does not keep the text held
        throw;
    }
    Release(releaseEntryPoint);
}

std::string FetchSummary(const char* entryPoint, const char* releaseEntryPoint)
{
    std::string copy;
    // The copy is made inside the reader, while the library still holds the text.
    ReadSummary(entryPoint, releaseEntryPoint, [&copy](const char* text) { copy = text; });
    return copy;
}

}  // namespace

bool LoadLowLevelLibrary()
{
    // A load that throws leaves the handle null, which is why the next call tries again.
    if (LibraryHandle() == nullptr)
        LibraryHandle() = loadLibraryOrThrow(kLibraryName);
    return LibraryHandle() != nullptr;
}

std::string dvmGetPCISummary()
{
    return FetchSummary("GetPCISummary", "FreeLastPCISummaryResult");
}

void dvmReadPCISummary(const std::function<void(const char*)>& read)
{
    // An exception from read reaches the caller, after the text has been released.
    ReadSummary("GetPCISummary", "FreeLastPCISummaryResult", read);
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
    // The 0 stands for a missing entry point; otherwise the library's own result is passed on
    // unchanged.
    if (!bindLibraryFunction(LibraryHandle(), initialize, "InitializeQvarnTranslator"))
        return 0;
    return initialize(locale.c_str());
}
