/*
 * Translates health-driver requests into lookups on the shared simulated machine. Control picks a
 * handler by request code; the handler checks the input, gets the answer and fills the caller's
 * buffer and byte count. Port requests go through the machine's own port accesses, which lock, ask
 * the device models and journal, whereas the other handlers read the machine's content directly
 * and write their journal lines themselves.
 */
#include "standins/simhealthdriver.h"

#include <cerrno>
#include <cstring>

#include "standins/blockio.h"

#include "common/hwaccess/healthrequests.h"

namespace {

// The driver's answer when nobody knows the function's slot.
constexpr uint8_t kNoSlot = 255;

}  // namespace

// Sharing ownership keeps the machine alive as long as the channel. The pointer must not be null,
// since the handlers use it unchecked.
SimHealthDriverChannel::SimHealthDriverChannel(std::shared_ptr<SimMachine> machine) : machine_(std::move(machine)) {}

uint32_t SimHealthDriverChannel::Control(uint32_t code, const void* input, uint32_t inputSize, void* output,
                                         uint32_t outputSize, uint32_t& returned) {
    // Cleared before dispatch, so a request refused by any of the early checks reports no bytes.
    returned = 0;
    switch (code) {
    case kHealthVersionCode:
        return Version(output, outputSize, returned);
    case kHealthReadPortCode:
    case kHealthWritePortCode:
        return PortRecord(code, input, inputSize, output, outputSize, returned);
    case kHealthReadPhysicalCode:
        return ReadPhysical(input, inputSize, output, outputSize, returned);
    case kHealthSlotNumberCode:
        return Slot(input, inputSize, output, outputSize, returned);
    default:
        machine_->trace().Write("health-request " + MachineTrace::Hex(code) + " error " + std::to_string(EOPNOTSUPP));
        return EOPNOTSUPP;
    }
}

uint32_t SimHealthDriverChannel::Version(void* output, uint32_t outputSize, uint32_t& returned) {
    HealthVersionBlock block;
    block.Set<HealthVersionBlock::Major>(machine_->health.major);
    block.Set<HealthVersionBlock::Minor>(machine_->health.minor);
    block.Set<HealthVersionBlock::Build>(machine_->health.build);
    machine_->trace().Write("health-version = " + std::to_string(machine_->health.major) + "." +
                            std::to_string(machine_->health.minor) + "." + std::to_string(machine_->health.build));
    return GiveBlock(block, output, outputSize, returned);
}

uint32_t SimHealthDriverChannel::PortRecord(uint32_t code, const void* input, uint32_t inputSize, void* output,
                                            uint32_t outputSize, uint32_t& returned) {
    HealthPortRecord record;
    if (!TakeBlock(input, inputSize, record)) return EINVAL;
    uint32_t width = record.Get<HealthPortRecord::Width>();
    uint32_t port = record.Get<HealthPortRecord::Port>();
    // Only the starting port is bounded here. A 2-byte access at 0xFFFF passes and is left to the
    // machine, which refuses it with EINVAL unless a model claims it.
    if ((width != 1 && width != 2 && width != 4) || port > 0xFFFF) return EINVAL;
    if (code == kHealthWritePortCode) {
        // A write leaves the record unchanged, so the reply repeats the request; a read replaces
        // its value field.
        if (uint32_t error = machine_->PortWrite(port, width, record.Get<HealthPortRecord::Value>())) return error;
    } else {
        uint32_t value = 0;
        if (uint32_t error = machine_->PortRead(port, width, value)) return error;
        record.Set<HealthPortRecord::Value>(value);
    }
    return GiveBlock(record, output, outputSize, returned);
}

uint32_t SimHealthDriverChannel::ReadPhysical(const void* input, uint32_t inputSize, void* output,
                                              uint32_t outputSize, uint32_t& returned) {
    if (input == nullptr || inputSize < 4 || output == nullptr || outputSize == 0) return EINVAL;
    // The input carries a 32-bit little-endian address and no length: bytes 00 00 0F 00 mean
    // 0xF0000, and the output size says how much to read.
    uint64_t address = LoadLittleEndian<uint32_t>(static_cast<const uint8_t*>(input));
    // The region is searched directly rather than through MemoryRead, so no model is asked, and
    // the lock must be taken here to keep other accesses from changing the bytes during the copy.
    std::lock_guard<std::recursive_mutex> guard(machine_->lock());
    SimMemoryRegion* region = machine_->RegionOf(address, outputSize);
    uint32_t error = region != nullptr ? 0 : EFAULT;
    if (region != nullptr) {
        std::memcpy(output, region->bytes.data() + (address - region->base), outputSize);
        returned = outputSize;
    }
    machine_->trace().Write("health-read-physical " + MachineTrace::Hex(address) + " " + std::to_string(outputSize) +
                            " " + MachineTrace::Outcome(error, static_cast<uint8_t*>(output), outputSize));
    return error;
}

uint32_t SimHealthDriverChannel::Slot(const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                                      uint32_t& returned) {
    HealthSlotBlock block;
    if (!TakeBlock(input, inputSize, block)) return EINVAL;
    uint8_t devfn = block.Get<HealthSlotBlock::DeviceFunction>();
    // The device number is in the upper five bits and the function in the lower three: 0x1A is
    // device 3, function 2. The request names no domain, so 0 is used, matching the keys of the
    // slot table.
    PciAddress at{0, block.Get<HealthSlotBlock::Bus>(), static_cast<uint8_t>(devfn >> 3), static_cast<uint8_t>(devfn & 7)};
    auto found = machine_->health.slots.find(at);
    // An unlisted function is not an error: the request still succeeds and carries the no-slot
    // value.
    uint8_t slot = found == machine_->health.slots.end() ? kNoSlot : found->second;
    block.Set<HealthSlotBlock::Slot>(slot);
    machine_->trace().Write("health-slot " + MachineTrace::Address(at) + " = " + std::to_string(slot));
    return GiveBlock(block, output, outputSize, returned);
}
