#pragma once
// The process's one simulated machine for a test's life: the machine the component, the
// stand-in libraries and the sibling library see, and the device backend every device
// opens through. The guard puts back the machine and backend it found when it goes, a
// failing test's too. The kernel driver opens once per process, so its requests go to
// the machine in place at each one; every other device stays on the machine it opened
// on, which it keeps alive while a library still holds it.
#include <cstdint>
#include <memory>
#include <string>

#include "common/platform/devicechannel.h"
#include "standins/sim/simmachine.h"

// Sees every device the guard's backend opens and every request sent to one, and may
// answer a request in the machine's place: `machine` is the machine's device that would
// answer it (null when the machine in place has none).
class RequestTap {
public:
    virtual ~RequestTap() = default;
    virtual void Opened(const std::string& device) = 0;
    virtual uint32_t Control(const std::string& device, DeviceChannel* machine, uint32_t code, const void* input,
                             uint32_t inputSize, void* output, uint32_t outputSize, uint32_t& returned) = 0;
};

class ScopedMachine {
public:
    explicit ScopedMachine(std::shared_ptr<SimMachine> machine, RequestTap* tap = nullptr);
    ~ScopedMachine();
    ScopedMachine(const ScopedMachine&) = delete;
    ScopedMachine& operator=(const ScopedMachine&) = delete;

    SimMachine& operator*() const { return *machine_; }
    SimMachine* operator->() const { return machine_.get(); }
    const std::shared_ptr<SimMachine>& shared() const { return machine_; }

private:
    std::shared_ptr<SimMachine> machine_;
    RequestTap* previousTap_ = nullptr;  // before previousMachine_, which fills it
    std::shared_ptr<SimMachine> previousMachine_;
    std::shared_ptr<DeviceBackend> previousBackend_;
};

// tests/machines, where the dumps the descriptions name lie.
std::string TestMachinesDir();
// A machine from description text; relative file names are taken from `directory`.
std::shared_ptr<SimMachine> DescribedMachine(const std::string& text, const std::string& directory = TestMachinesDir());
