/*
 * Creates and disposes of the Windows device object for the health driver and asks it for the
 * driver's version. Each device from openDevice has to go back through closeDevice, which accepts
 * null, so getDriverVersion calls it on both of its paths.
 */
#include "common/health/windowshealthdriverfacadeimpl.h"

#include <new>

#include "common/foundation/debuglog.h"
#include "common/hwaccess/windowsosdevice.h"

bool WindowsHealthDriverFacadeImpl::isDriverVersion34OrLater()
{
    // A query that fails writes nothing: it then counts as an older driver.
    std::uint16_t major = 0, minor = 0, build = 0;
    getDriverVersion(&major, &minor, &build);
    // Version 3.4 and 4.0 pass, 3.3 does not.
    return major > 3 || (major == 3 && minor >= 4);
}

void WindowsHealthDriverFacadeImpl::getDriverVersion(std::uint16_t* major, std::uint16_t* minor, std::uint16_t* build)
{
    OsDevice* device = openDevice(kDataDevice);
    // Casting a null device gives null, so the one check below covers a failed open and a device
    // of another type.
    auto* windows = dynamic_cast<WindowsOsDevice*>(device);
    if (windows == nullptr) {
        LogMessage("Unable to get health driver version\n");
        closeDevice(device);
        return;
    }
    windows->getWindowsHealthDriverVersion(major, minor, build);
    LogMessage("Health driver version %d.%d.%d\n", *major, *minor, *build);
    closeDevice(device);
}

// The device number is ignored; every call creates the same kind of device.
OsDevice* WindowsHealthDriverFacadeImpl::openDevice(std::uint32_t)
{
    try {
        return new WindowsOsDevice;
    } catch (...) {
        return nullptr;  // the device does not open, or no memory for the object
    }
}

void WindowsHealthDriverFacadeImpl::closeDevice(OsDevice* device)
{
    if (device == nullptr)
        return;
    // Close belongs to the Windows type, hence the cast; it must run before the delete.
    if (auto* windows = dynamic_cast<WindowsOsDevice*>(device))
        windows->Close();
    delete device;
}
