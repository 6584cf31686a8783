#pragma once
#include <memory>
#include <string>

#include "common/platform/devicechannel.h"
#include "common/platform/systemregistry.h"
#include "common/platform/wmiprovider.h"
#include "standins/linux/linuxhardware.h"
#include "standins/sim/simmachine.h"

// The real machine: the kernel driver's requests served by Linux, the IPMI driver's
// device by the kernel's IPMI device; there is no health driver.
class LinuxDeviceBackend : public DeviceBackend {
public:
    explicit LinuxDeviceBackend(std::shared_ptr<LinuxHardware> hardware = std::make_shared<LinuxHardware>());
    std::unique_ptr<DeviceChannel> Open(const std::string& name, uint32_t& error) override;

private:
    std::shared_ptr<LinuxHardware> hardware_;
};

// A simulated machine's drivers and device models.
class SimDeviceBackend : public DeviceBackend {
public:
    explicit SimDeviceBackend(std::shared_ptr<SimMachine> machine);
    std::unique_ptr<DeviceChannel> Open(const std::string& name, uint32_t& error) override;

private:
    std::unique_ptr<DeviceChannel> OpenChannel(const std::string& name);
    std::shared_ptr<SimMachine> machine_;
};

// No device opens; each attempt logs why (a machine description that did not load).
class UnavailableDeviceBackend : public DeviceBackend {
public:
    explicit UnavailableDeviceBackend(std::string reason);
    std::unique_ptr<DeviceChannel> Open(const std::string& name, uint32_t& error) override;

private:
    std::string reason_;
};

// The process's machine: the one it holds, else the one named by JEXADIAGS_MACHINE
// (loaded once per process, with its journal JEXADIAGS_MACHINE_TRACE). Null machine when
// the variable is not set; on a load failure null with the reason.
struct MachineSelection {
    bool selected = false;
    std::shared_ptr<SimMachine> machine;
    std::string failure;
};
MachineSelection SelectedMachine();
// The selection for a description path (null: none) and a journal path (null: none).
MachineSelection LoadMachineSelection(const char* path, const char* tracePath);
// The backend a selection stands for: Linux, the machine, or nothing that opens.
std::shared_ptr<DeviceBackend> CreateDeviceBackend(const MachineSelection& selection);

// What the platform layer starts with in this process, from the selected machine; each
// is installed there when the stand-ins are loaded.
std::shared_ptr<DeviceBackend> CreateDefaultDeviceBackend();
std::shared_ptr<SystemRegistry> CreateDefaultSystemRegistry();
WmiProvider CreateDefaultSmbiosWmiProvider();
