#include "common/smbios/smbiosversion.h"

namespace {

// Written and read only under the document's named lock.
SmbiosVersion g_version;

}  // namespace

SmbiosVersion GetSmbiosVersion()
{
    return g_version;
}

void SetSmbiosVersion(uint8_t major, uint8_t minor)
{
    g_version = SmbiosVersion{major, minor};
}

bool SmbiosVersionAtLeast(uint8_t major, uint8_t minor)
{
    return g_version.major > major || (g_version.major == major && g_version.minor >= minor);
}
