#pragma once
// The simulated machine of the in-process PCI tests, replaceable while the process runs:
// the kernel driver opens once per process, so its channel asks whichever machine is in
// place at each request.
#include <memory>
#include <string>

#include "common/platform/devicechannel.h"
#include "standins/devicebackends.h"
#include "standins/sim/simmachine.h"

std::shared_ptr<SimMachine>& CurrentTestMachine();

class MachineSwitchBackend : public DeviceBackend {
public:
    std::unique_ptr<DeviceChannel> Open(const std::string& name, uint32_t& error) override;
};
