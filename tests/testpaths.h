#pragma once
#include <cstdlib>
#include <string>

// The source tree the tests read fixtures from: ctest's PCITEST_SOURCE_DIR, else the tree
// this build was configured from (a test program run by hand).
inline std::string TestSourceDir()
{
    const char* variable = std::getenv("PCITEST_SOURCE_DIR");
    return variable != nullptr ? variable : PCITEST_SOURCE_DIR;
}

// The real machines' data the tests compare with, by source (tests/data/README.md).
inline std::string TestDataDir(const std::string& source)
{
    return TestSourceDir() + "/tests/data/" + source;
}
