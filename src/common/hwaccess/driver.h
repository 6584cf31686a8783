#pragma once
#include <cstdint>

// The channel to the kernel hardware-access driver: the device is opened at most once
// per process and kept open until the library unloads; every request is one
// synchronous control request. Request codes and blocks: driverrequests.h.

// Opens the device on the first call; at every call while it is not open, logs the
// failure and answers 1, else 0.
uint32_t InitializePhysicalHardware();
// InitializePhysicalHardware once under the driver mutex; its status ever after.
uint32_t OpenKernelDriverOnce();
// One request; 0 on success, else the open status, 1 without a device, or the
// system's error code of a refused request (logged).
uint32_t PmrDeviceIoControl(uint32_t code, void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                            uint32_t* bytesReturned);
// Whether the driver's device is open (opening it on first use).
bool dvmIsDriverAvailable();
void CloseKernelDriver();
// The system's error code of the calling thread's last refused driver request.
uint32_t LastDriverError();

uint32_t GetPaeEnabled(void* buffer);

// Factory mode as first asked, for the rest of the process.
bool IsFactoryMode();

// Service control of the driver. Linux has no service control manager: each routine
// logs the failure of its first step and changes nothing.
void InstallDriver(const char* serviceName, const char* displayName);
void RemoveDriver(const char* serviceName);
bool IsDriverInstalled(const char* serviceName);

// Held by every unit that reaches the driver; the last one's end at process exit
// closes the device under the driver mutex.
class KernelDriverCloser {
public:
    KernelDriverCloser();
    ~KernelDriverCloser();
    KernelDriverCloser(const KernelDriverCloser&) = delete;
    KernelDriverCloser& operator=(const KernelDriverCloser&) = delete;
};
