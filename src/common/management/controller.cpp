#include "common/management/controller.h"

bool I2CController::IsDeviceInstalled(std::uint8_t, std::uint8_t)
{
    return false;
}

// Nothing of this level is streamed.
void I2CController::Serialize(ptstream&, bool, std::uint32_t) {}
