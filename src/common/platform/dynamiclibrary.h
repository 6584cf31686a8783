#pragma once
#include <cstring>
#include <string>

// Loading shared libraries and binding their functions by name. A name given in the
// suite's "X.dll" form stands for "libX.so".
using ModuleHandle = void*;

// Loads the library: a name with a directory as given, otherwise first from the
// directory of this library, then along the loader's search path (never the current
// directory). Throws std::runtime_error "LoadLibrary NAME failed: rc=CODE".
ModuleHandle loadLibraryOrThrow(const std::string& fileName);
// The exported function, or null (also for a null module or a name of 250 characters
// or more, which are not looked up).
void* getProcAddressChecked(ModuleHandle module, const char* functionName);
bool freeLibrary(ModuleHandle module);
// The file part of a path (after the last '\' or '/'), cut before the first ".dll".
std::string moduleBaseName(const std::string& path);
// The Linux file name a library name stands for: "X.dll" -> "libX.so", backslashes as '/'.
std::string sharedObjectName(const std::string& fileName);

// Stores the function's address in `function` (null when absent); true when found.
template <typename Function>
bool bindLibraryFunction(ModuleHandle module, Function*& function, const char* functionName)
{
    static_assert(sizeof(Function*) == sizeof(void*));
    void* address = getProcAddressChecked(module, functionName);
    std::memcpy(&function, &address, sizeof address);
    return address != nullptr;
}
