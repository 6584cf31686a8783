#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/devicechannel.h"
#include "standins/linux/hardwareaccess.h"

class SimMachine;
struct DescriptionLine;

// A device of the simulated machine with behaviour of its own (a hot-plug controller,
// a test card, a management processor...). A description names it by kind in a
// "device KIND" block; the model reads the block's lines and then answers the accesses
// it claims before the machine's plain bytes do. Every hook returns true when it
// claimed the access, with `error` the outcome (0 or an errno value).
class SimDeviceModel {
public:
    virtual ~SimDeviceModel() = default;

    // One line of the model's block; throws MachineFormatError on a bad line.
    virtual void ParseLine(const DescriptionLine& line) = 0;
    // After the block's "end": checks the block is complete (throws MachineFormatError).
    virtual void Finish(const DescriptionLine& blockStart) { (void)blockStart; }
    // Once the block is read: places what the block gives the machine as a whole (state
    // that other devices of the machine share) in the machine.
    virtual void Attach(SimMachine& machine) { (void)machine; }

    virtual bool ConfigRead(SimMachine&, const PciAddress&, uint32_t, uint8_t*, uint32_t, uint32_t&) { return false; }
    virtual bool ConfigWrite(SimMachine&, const PciAddress&, uint32_t, const uint8_t*, uint32_t, uint32_t&)
    {
        return false;
    }
    virtual bool PortRead(SimMachine&, uint32_t, uint32_t, uint32_t&, uint32_t&) { return false; }
    virtual bool PortWrite(SimMachine&, uint32_t, uint32_t, uint32_t, uint32_t&) { return false; }
    // Physical memory the model decodes (a register block behind a BAR, a card's memory).
    virtual bool MemoryRead(SimMachine&, uint64_t, uint8_t*, uint32_t, uint32_t&) { return false; }
    virtual bool MemoryWrite(SimMachine&, uint64_t, const uint8_t*, uint32_t, uint32_t&) { return false; }
    // A device of the model's own, opened by name; null when the name is not the model's.
    virtual std::unique_ptr<DeviceChannel> Open(SimMachine&, const std::string&) { return nullptr; }
};

using SimDeviceModelFactory = std::function<std::unique_ptr<SimDeviceModel>(const DescriptionLine& blockStart)>;

// Registers a kind of device model; a later registration of the same kind replaces it.
void RegisterSimDeviceModel(const std::string& kind, SimDeviceModelFactory factory);
// The model for a "device KIND ..." line, or null when the kind is unknown.
std::unique_ptr<SimDeviceModel> CreateSimDeviceModel(const std::string& kind, const DescriptionLine& blockStart);
