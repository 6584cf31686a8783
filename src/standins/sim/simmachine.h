#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "standins/linux/hardwareaccess.h"
#include "standins/sim/machinetrace.h"
#include "standins/sim/simconfigspace.h"
#include "standins/sim/simdevicemodel.h"
#include "standins/sim/simhealthstate.h"

// One PCI function of a simulated machine.
struct SimPciFunction {
    static constexpr uint32_t kConfigSize = SimConfigSpace::kSize;
    SimConfigSpace config;
    SimConfigMarks readOnly;
    SimConfigMarks writeOneToClear;
    // Dword offset -> the values its next reads give in turn; the last one stays.
    std::map<uint32_t, std::deque<uint32_t>> readSequences;
    uint32_t refusal = 0;  // errno every access to the function is refused with, 0 for none
    std::string caption;   // the dump's description of the function, or a `caption` line
    uint32_t slot = 0;     // the physical slot the sibling library reports, 0 for none
};

struct SimMemoryRegion {
    uint64_t base = 0;
    std::vector<uint8_t> bytes;
    bool readOnly = false;
    uint64_t end() const { return base + bytes.size(); }
};

// A machine made from a description: what its drivers answer, and the registry of its
// operating system. Accesses may come from several threads; each is journaled.
class SimMachine : public HardwareAccess {
public:
    SimMachine() = default;

    // --- content, filled while the description is read ---
    std::map<PciAddress, SimPciFunction> functions;
    std::vector<SimMemoryRegion> memory;
    std::map<uint32_t, uint8_t> ports;  // I/O space bytes; absent ones read all ones
    std::set<uint32_t> readOnlyPorts;
    bool kernelDriverPresent = true;
    SimHealthDriver health;
    std::map<std::pair<std::string, uint32_t>, uint32_t> refusals;             // (device, code) -> errno
    std::set<std::string> registryKeys;                                        // lower-cased key paths
    std::map<std::string, std::map<std::string, std::string>> registryValues;  // key -> name -> value
    std::vector<std::unique_ptr<SimDeviceModel>> models;
    // The sensor records the sibling library's IPMI summary names: device name, record id.
    std::vector<std::pair<std::string, uint16_t>> ipmiDevices;

    void SetTrace(const std::string& path);
    MachineTrace& trace() { return *trace_; }

    // The first device model of that class, or null.
    template <class Model>
    Model* FindModel()
    {
        for (auto& model : models) {
            if (auto* found = dynamic_cast<Model*>(model.get()))
                return found;
        }
        return nullptr;
    }

    // The region holding [address, address + length), or null.
    SimMemoryRegion* RegionOf(uint64_t address, uint64_t length);

    // --- HardwareAccess ---
    uint32_t ConfigRead(const PciAddress& at, uint32_t offset, uint8_t* out, uint32_t length) override;
    uint32_t ConfigWrite(const PciAddress& at, uint32_t offset, const uint8_t* in, uint32_t length) override;
    uint32_t PortRead(uint32_t port, uint32_t width, uint32_t& value) override;
    uint32_t PortWrite(uint32_t port, uint32_t width, uint32_t value) override;
    uint32_t MemoryRead(uint64_t address, uint8_t* out, uint32_t length) override;
    uint32_t MemoryWrite(uint64_t address, const uint8_t* in, uint32_t length) override;
    uint32_t MapMemory(uint64_t address, uint64_t length, uint64_t& mapped) override;
    uint32_t UnmapMemory(uint64_t mapped, uint64_t length) override;

    // Plain accesses without models, journal or lock, for device models that build on
    // the function's bytes.
    uint32_t RawConfigRead(const PciAddress& at, uint32_t offset, uint8_t* out, uint32_t length);
    uint32_t RawConfigWrite(const PciAddress& at, uint32_t offset, const uint8_t* in, uint32_t length);

    // Serialises accesses; device-model hooks run while it is held.
    std::recursive_mutex& lock() { return lock_; }

private:
    std::recursive_mutex lock_;
    std::unique_ptr<MachineTrace> trace_ = std::make_unique<MachineTrace>();
    std::map<uint64_t, uint64_t> mappings_;  // mapped address -> length
};

// Reads a machine description file (see docs/machine-format.md); throws
// MachineFormatError naming the file and line of the first fault.
std::shared_ptr<SimMachine> LoadMachineDescription(const std::string& path);
// The machine the environment selects: the description at `path` with its journal at
// `tracePath` (null: none). A journal that does not open fails as the description would.
std::shared_ptr<SimMachine> LoadMachine(const std::string& path, const char* tracePath);

// The variables that select a simulated machine and its journal.
inline constexpr char kMachineVariable[] = "JEXADIAGS_MACHINE";
inline constexpr char kMachineTraceVariable[] = "JEXADIAGS_MACHINE_TRACE";
// The same from text; relative file names are taken from `directory`.
std::shared_ptr<SimMachine> ParseMachineDescription(const std::string& name, const std::string& content,
                                                    const std::string& directory);
