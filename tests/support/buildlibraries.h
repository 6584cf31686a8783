#pragma once
// Libraries of this build, loaded by their paths under the build tree and kept for the
// rest of the process: a later load by name (as the component loads "tkrci.dll") finds
// them. One that does not load fails the test with the loader's reason.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

inline void LoadFromBuild(std::initializer_list<const char*> paths)
{
    for (const char* path : paths) {
        const std::string file = std::string(PCITEST_BINARY_DIR) + "/" + path;
        if (dlopen(file.c_str(), RTLD_NOW) == nullptr)
            ADD_FAILURE() << file << ": " << dlerror();
    }
}
