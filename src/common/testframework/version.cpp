#include "common/testframework/testcomponent.h"

namespace {

const char* const kArchitecture = " (x86_64)";

// Made while the library loads and kept for the process.
const std::string versionText = std::string("JexadiagsVersion ") + PCITEST_VERSION + kArchitecture;

}  // namespace

std::string VersionLine()
{
    return std::string("<diagVersion>") + PCITEST_VERSION + kArchitecture + "</diagVersion>";
}

const std::string& VersionText()
{
    return versionText;
}
