/*
 * Decides which device backend, system registry and SMBIOS provider the process gets, according to
 * the machine SelectedMachine reports. An initializer at the end hands three factory functions to
 * the platform layer, and each factory asks for the selection when it is called. The selection has
 * three outcomes: not selected leads to Linux, selected with a machine to the simulation, and
 * selected without a machine to a backend that opens nothing. Simulated channels share ownership
 * of the machine, whose trace records the opens and the refused requests.
 */
#include "standins/devicebackends.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/platform/smbioswmiprovider.h"
#include "common/platform/systemregistry.h"
#include "interfaces/driverrequests.h"
#include "interfaces/healthrequests.h"
#include "interfaces/imbentrypoints.h"
#include "standins/linux/kerneldriverchannel.h"
#include "standins/linux/linuxipmidevice.h"
#include "standins/sim/descriptionline.h"
#include "standins/sim/processmachine.h"
#include "standins/sim/simhealthdriver.h"

namespace {

// Refuses the requests the description lists for a device, then asks the device.
class RefusingChannel : public DeviceChannel {
public:
    RefusingChannel(std::shared_ptr<SimMachine> machine, std::string device, std::unique_ptr<DeviceChannel> inner)
        : machine_(std::move(machine)), device_(std::move(device)), inner_(std::move(inner))
    {}

    uint32_t Control(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                     uint32_t& returned) override
    {
        // The key pairs the channel's label with the request code, so one code can be refused on
        // one driver and served on the other.
        auto refusal = machine_->refusals.find({device_, code});
        if (refusal == machine_->refusals.end())
            return inner_->Control(code, input, inputSize, output, outputSize, returned);
        // The inner channel is never asked on this path, so the byte count has to be cleared here,
        // and the refusal's value becomes the result the caller sees.
        returned = 0;
        machine_->trace().Write("refused " + device_ + " " + MachineTrace::Hex(code) + " error " +
                                std::to_string(refusal->second));
        return refusal->second;
    }

private:
    std::shared_ptr<SimMachine> machine_;
    // The label used in the refusals table and the trace, "kernel-driver" or "health-driver", not
    // the device name given to Open.
    std::string device_;
    std::unique_ptr<DeviceChannel> inner_;
};

}  // namespace

MachineSelection LoadMachineSelection(const char* path, const char* tracePath)
{
    MachineSelection selection;
    if (path == nullptr)
        return selection;
    // Set before the load is tried, so that a failed load stays selected with a null machine;
    // CreateDeviceBackend relies on that to keep such a process off the real hardware.
    selection.selected = true;
    try {
        selection.machine = LoadMachine(path, tracePath);
    } catch (const std::exception& e) {
        selection.machine.reset();
        selection.failure = e.what();
        // A machine that was asked for and is not there must never pass unnoticed.
        std::fprintf(stderr, "%s: %s\n", kMachineVariable, selection.failure.c_str());
    }
    return selection;
}

LinuxDeviceBackend::LinuxDeviceBackend(std::shared_ptr<LinuxHardware> hardware) : hardware_(std::move(hardware)) {}

std::unique_ptr<DeviceChannel> LinuxDeviceBackend::Open(const std::string& name, uint32_t& error)
{
    if (name == kKernelDriverDevice)
        return std::make_unique<KernelDriverChannel>(hardware_);
    if (name == kImbDevice)
        return LinuxIpmiChannel::Open(error);
    error = ENOENT;
    return nullptr;
}

SimDeviceBackend::SimDeviceBackend(std::shared_ptr<SimMachine> machine) : machine_(std::move(machine)) {}

std::unique_ptr<DeviceChannel> SimDeviceBackend::OpenChannel(const std::string& name)
{
    // A driver the description leaves out does not end the search: the name still goes to the
    // device models below.
    if (name == kKernelDriverDevice && machine_->kernelDriverPresent)
        return std::make_unique<RefusingChannel>(machine_, "kernel-driver",
                                                 std::make_unique<KernelDriverChannel>(machine_));
    if (name == kHealthDriverDevice && machine_->health.present)
        return std::make_unique<RefusingChannel>(machine_, "health-driver",
                                                 std::make_unique<SimHealthDriverChannel>(machine_));
    // The machine's lock is held for the whole walk. The first model that returns a channel wins,
    // so the order of the models matters, and that channel is returned without the refusal
    // wrapper.
    std::lock_guard<std::recursive_mutex> guard(machine_->lock());
    for (auto& model : machine_->models) {
        if (auto channel = model->Open(*machine_, name))
            return channel;
    }
    return nullptr;
}

std::unique_ptr<DeviceChannel> SimDeviceBackend::Open(const std::string& name, uint32_t& error)
{
    std::unique_ptr<DeviceChannel> channel = OpenChannel(name);
    // Set on both outcomes, so an error left from an earlier call cannot survive a successful
    // open.
    error = channel ? 0 : ENOENT;
    machine_->trace().Write("open " + name + (channel ? " ok" : " error " + std::to_string(error)));
    return channel;
}

UnavailableDeviceBackend::UnavailableDeviceBackend(std::string reason) : reason_(std::move(reason)) {}

std::unique_ptr<DeviceChannel> UnavailableDeviceBackend::Open(const std::string& name, uint32_t& error)
{
    std::fprintf(stderr, "standins: %s not opened: the machine description did not load: %s\n", name.c_str(),
                 reason_.c_str());
    // ENODEV, where the other backends report an unknown name as ENOENT, lets a caller tell a
    // machine that did not load from a device it lacks.
    error = ENODEV;
    return nullptr;
}

MachineSelection SelectedMachine()
{
    // The environment is read at most once, in the first call; later changes to the variables have
    // no effect. If that call finds a machine already held, they are not read at all and this
    // selection stays unselected.
    static const MachineSelection own = [] {
        MachineSelection loaded;
        // A machine the host or a test placed in the process comes first.
        if (!ShareProcessMachine(nullptr))
            loaded = LoadMachineSelection(std::getenv(kMachineVariable), std::getenv(kMachineTraceVariable));
        // The pointer that comes back is kept rather than the loaded one, so this selection
        // follows what the process holds.
        if (loaded.machine)
            loaded.machine = ShareProcessMachine(loaded.machine);
        return loaded;
    }();
    // Asked again on every call, so a machine placed after the first call still takes precedence
    // over the cached selection.
    if (std::shared_ptr<SimMachine> held = ShareProcessMachine(nullptr))
        return MachineSelection{true, held, ""};
    return own;
}

std::shared_ptr<DeviceBackend> CreateDeviceBackend(const MachineSelection& selection)
{
    // Tested before the machine pointer, because an unselected result has a null machine too and
    // would otherwise be taken for a failed load.
    if (!selection.selected)
        return std::make_shared<LinuxDeviceBackend>();
    if (!selection.machine)
        return std::make_shared<UnavailableDeviceBackend>(selection.failure);
    return std::make_shared<SimDeviceBackend>(selection.machine);
}

std::shared_ptr<DeviceBackend> CreateDefaultDeviceBackend()
{
    return CreateDeviceBackend(SelectedMachine());
}

std::shared_ptr<SystemRegistry> CreateDefaultSystemRegistry()
{
    // The selection is returned by value; binding it to a const reference keeps it alive to the
    // end of the function.
    const MachineSelection& selection = SelectedMachine();
    // Covers both no selection and a failed load: either way the registry starts without keys from
    // a description.
    if (!selection.machine)
        return std::make_shared<KeySetRegistry>();
    return std::make_shared<KeySetRegistry>(selection.machine->registryKeys);
}

WmiProvider CreateDefaultSmbiosWmiProvider()
{
    // Looks at the selection alone, so even a machine that failed to load gets the failing
    // provider and the host's own SMBIOS data is not mixed into a simulation.
    if (!SelectedMachine().selected)
        return SysfsSmbiosProvider();
    return [](std::vector<WmiObject>&) -> std::uint32_t { return kWmiGeneralFailure; };
}

namespace {

// Each default is still made at its first use, after every library's initialisation.
[[maybe_unused]] const bool defaultsInstalled = [] {
    // Only function addresses are passed here; no machine is loaded by this initializer. The
    // variable exists for this side effect, and its value is not read.
    InstallDefaultDeviceBackend(&CreateDefaultDeviceBackend);
    InstallDefaultSystemRegistry(&CreateDefaultSystemRegistry);
    InstallDefaultSmbiosWmiProvider(&CreateDefaultSmbiosWmiProvider);
    return true;
}();

}  // namespace
