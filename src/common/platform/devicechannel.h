#pragma once
#include <cstdint>
#include <memory>
#include <string>

// The seam between the hardware layer and the drivers it talks to: a device is opened
// by name and takes control requests, each a code with an input and an output block.
// What answers depends on the backend in use (the real machine, a simulated machine,
// or a test's own), so the callers stay the same everywhere.

// One open device. Requests on one channel may come from several threads.
class DeviceChannel {
public:
    virtual ~DeviceChannel() = default;
    // Sends one request. Returns 0 on success or the system error code of the refusal;
    // `returned` is the number of output bytes filled (0 when refused).
    virtual uint32_t Control(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                             uint32_t& returned) = 0;
};

// Opens devices by name.
class DeviceBackend {
public:
    virtual ~DeviceBackend() = default;
    // The open device, or null with `error` set to the system error code.
    virtual std::unique_ptr<DeviceChannel> Open(const std::string& name, uint32_t& error) = 0;
};

// Opens a device through the process's backend.
std::unique_ptr<DeviceChannel> OpenDevice(const std::string& name, uint32_t& error);

// Replaces the process's backend and answers the one replaced (null when none was made
// yet); null goes back to the default one. Channels opened earlier stay with the backend
// that opened them.
std::shared_ptr<DeviceBackend> SetDeviceBackend(std::shared_ptr<DeviceBackend> backend);

// The backend a process starts with, made at the first open: the stand-in layer, which
// knows the machines that can answer, installs its factory when it is loaded. With none
// installed no device opens (ENODEV).
using DeviceBackendFactory = std::shared_ptr<DeviceBackend> (*)();
void InstallDefaultDeviceBackend(DeviceBackendFactory factory);
