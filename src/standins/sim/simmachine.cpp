/*
 * Answers hardware accesses from a simulated machine's stored content and returns errno values, 0
 * for success. Config, port and memory accesses take the lock, are offered to the device models,
 * fall back to the stored bytes when no model claims them, and are journaled before the lock is
 * released. Mapping and unmapping lock and journal too, but do not ask the models. The raw config
 * accesses hold the fallback rules alone and take no lock, so their caller must hold it.
 */
#include "standins/sim/simmachine.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include "interfaces/packedblock.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

std::string ConfigLine(const char* op, const PciAddress& at, uint32_t offset, uint32_t length)
{
    return std::string(op) + " " + MachineTrace::Address(at) + " " + MachineTrace::Hex(offset) + " " +
           std::to_string(length) + " ";
}

std::string SpanLine(const char* op, uint64_t where, uint64_t length)
{
    return std::string(op) + " " + MachineTrace::Hex(where) + " " + std::to_string(length) + " ";
}

// Moves the next value of each read sequence the read touches into the bytes.
void AdvanceSequences(SimPciFunction& f, uint32_t offset, uint32_t length)
{
    // The test is for overlap, not containment: a 2-byte read at offset 6 touches the dword at 4
    // (4 + 4 > 6 and 4 < 8), but not the one at 8.
    for (auto& [dword, values] : f.readSequences) {
        if (values.empty() || dword + 4 <= offset || dword >= offset + length)
            continue;
        // The whole dword is replaced even when the read covers one byte of it, so reading a dword
        // byte by byte takes four steps of its sequence.
        StoreLittleEndian<uint32_t>(f.config.Writable(dword, 4), values.front());
        if (values.size() > 1)
            values.pop_front();
    }
}

void WriteConfigBytes(SimPciFunction& f, uint32_t offset, const uint8_t* in, uint32_t length)
{
    // Indexes the marks and bytes unchecked; the caller has already bounded offset and length.
    for (uint32_t i = 0; i < length; ++i) {
        uint32_t at = offset + i;
        if (f.readOnly[at])
            continue;
        // In a write-one-to-clear byte, ones clear and zeros keep: 0xF0 written with 0x30 becomes
        // 0xC0.
        const uint8_t value = f.writeOneToClear[at] ? static_cast<uint8_t>(f.config[at] & ~in[i]) : in[i];
        if (value != f.config[at])
            *f.config.Writable(at, 1) = value;
    }
}

bool ValidPortSpan(uint32_t port, uint32_t width)
{
    // The last byte must be at or below port 0xFFFF: width 1 fits there, width 2 gives 0x10001 and
    // does not.
    return port + width <= 0x10000;
}

// The first model that claims an access answers it.
template <typename Hook>
bool AskModels(std::vector<std::unique_ptr<SimDeviceModel>>& models, Hook hook)
{
    // Order in the list decides: later models are not asked once one claims the access, even if it
    // claims it with an error.
    for (auto& model : models) {
        if (hook(*model))
            return true;
    }
    return false;
}

}  // namespace

void SimMachine::SetTrace(const std::string& path)
{
    // Destroys the previous journal, so a reference obtained earlier from trace() must not be used
    // afterwards.
    trace_ = std::make_unique<MachineTrace>(path);
}

SimMemoryRegion* SimMachine::RegionOf(uint64_t address, uint64_t length)
{
    // The length is compared first so that the subtraction cannot wrap. With base 0x1000 and 0x100
    // bytes, 0x10 bytes at 0x10F0 just fit (0xF0 <= 0xF0) and 0x11 do not. A span running across
    // two adjoining regions matches neither.
    for (SimMemoryRegion& region : memory) {
        if (address >= region.base && length <= region.bytes.size() &&
            address - region.base <= region.bytes.size() - length)
            return &region;
    }
    return nullptr;
}

uint32_t SimMachine::RawConfigRead(const PciAddress& at, uint32_t offset, uint8_t* out, uint32_t length)
{
    // Checking the offset first keeps the subtraction from wrapping. A bad range is refused even
    // for a function that does not exist.
    if (offset > SimPciFunction::kConfigSize || length > SimPciFunction::kConfigSize - offset)
        return EINVAL;
    auto found = functions.find(at);
    if (found == functions.end()) {
        std::memset(out, 0xFF, length);  // nobody answers: a master abort
        return 0;
    }
    SimPciFunction& f = found->second;
    if (f.refusal != 0)
        return f.refusal;
    // Must come before the copy, so that this read already sees the new values. A refused read
    // returns earlier and uses up none of them.
    AdvanceSequences(f, offset, length);
    f.config.Read(offset, out, length);
    return 0;
}

uint32_t SimMachine::RawConfigWrite(const PciAddress& at, uint32_t offset, const uint8_t* in, uint32_t length)
{
    if (offset > SimPciFunction::kConfigSize || length > SimPciFunction::kConfigSize - offset)
        return EINVAL;
    auto found = functions.find(at);
    // A write to an absent function succeeds and is dropped, the counterpart of reading all ones.
    if (found == functions.end())
        return 0;
    if (found->second.refusal != 0)
        return found->second.refusal;
    WriteConfigBytes(found->second, offset, in, length);
    return 0;
}

uint32_t SimMachine::ConfigRead(const PciAddress& at, uint32_t offset, uint8_t* out, uint32_t length)
{
    Lock guard(lock_);
    uint32_t error = 0;
    // The raw read runs only when no model has claimed the access; a claiming model supplies both
    // the bytes and the error.
    if (!AskModels(models, [&](SimDeviceModel& m) { return m.ConfigRead(*this, at, offset, out, length, error); }))
        error = RawConfigRead(at, offset, out, length);
    trace_->Write(
        [&] { return ConfigLine("config-read", at, offset, length) + MachineTrace::Outcome(error, out, length); });
    return error;
}

uint32_t SimMachine::ConfigWrite(const PciAddress& at, uint32_t offset, const uint8_t* in, uint32_t length)
{
    Lock guard(lock_);
    uint32_t error = 0;
    if (!AskModels(models, [&](SimDeviceModel& m) { return m.ConfigWrite(*this, at, offset, in, length, error); }))
        error = RawConfigWrite(at, offset, in, length);
    trace_->Write([&] {
        return ConfigLine("config-write", at, offset, length) + "= " + MachineTrace::Bytes(in, length) +
               (error != 0 ? " error " + std::to_string(error) : "");
    });
    return error;
}

uint32_t SimMachine::PortRead(uint32_t port, uint32_t width, uint32_t& value)
{
    Lock guard(lock_);
    uint32_t error = 0;
    if (!AskModels(models, [&](SimDeviceModel& m) { return m.PortRead(*this, port, width, value, error); })) {
        error = ValidPortSpan(port, width) ? 0 : EINVAL;
        value = 0;
        // Goes from the highest port down so that the lowest one ends in the low byte: 0x34 at the
        // port and 0x12 at the next give 0x1234. An invalid span skips the loop and leaves the
        // value 0.
        for (uint32_t i = width; error == 0 && i-- > 0;) {
            auto found = ports.find(port + i);
            value = (value << 8) | (found == ports.end() ? 0xFFu : found->second);
        }
    }
    trace_->Write([&] {
        return SpanLine("port-read", port, width) +
               (error != 0 ? "error " + std::to_string(error) : "= " + MachineTrace::Hex(value));
    });
    return error;
}

uint32_t SimMachine::PortWrite(uint32_t port, uint32_t width, uint32_t value)
{
    Lock guard(lock_);
    uint32_t error = 0;
    if (!AskModels(models, [&](SimDeviceModel& m) { return m.PortWrite(*this, port, width, value, error); })) {
        error = ValidPortSpan(port, width) ? 0 : EINVAL;
        for (uint32_t i = 0; error == 0 && i < width; ++i) {
            auto found = ports.find(port + i);
            // Writes never create a port: bytes for absent or read-only ports are dropped without
            // an error, while the other bytes of the same access are still stored.
            if (found != ports.end() && !readOnlyPorts.count(port + i))
                found->second = static_cast<uint8_t>(value >> (8 * i));
        }
    }
    trace_->Write([&] {
        return SpanLine("port-write", port, width) + "= " + MachineTrace::Hex(value) +
               (error != 0 ? " error " + std::to_string(error) : "");
    });
    return error;
}

uint32_t SimMachine::MemoryRead(uint64_t address, uint8_t* out, uint32_t length)
{
    Lock guard(lock_);
    uint32_t error = 0;
    if (!AskModels(models, [&](SimDeviceModel& m) { return m.MemoryRead(*this, address, out, length, error); })) {
        SimMemoryRegion* region = RegionOf(address, length);
        error = region != nullptr ? 0 : EFAULT;
        if (region != nullptr)
            std::memcpy(out, region->bytes.data() + (address - region->base), length);
    }
    trace_->Write([&] { return SpanLine("memory-read", address, length) + MachineTrace::Outcome(error, out, length); });
    return error;
}

uint32_t SimMachine::MemoryWrite(uint64_t address, const uint8_t* in, uint32_t length)
{
    Lock guard(lock_);
    uint32_t error = 0;
    if (!AskModels(models, [&](SimDeviceModel& m) { return m.MemoryWrite(*this, address, in, length, error); })) {
        SimMemoryRegion* region = RegionOf(address, length);
        // An error of 0 implies a region was found, which is what lets the copy below use the
        // pointer.
        error = region == nullptr ? EFAULT : region->readOnly ? EACCES : 0;
        if (error == 0)
            std::memcpy(region->bytes.data() + (address - region->base), in, length);
    }
    trace_->Write([&] {
        return SpanLine("memory-write", address, length) + "= " + MachineTrace::Bytes(in, length) +
               (error != 0 ? " error " + std::to_string(error) : "");
    });
    return error;
}

uint32_t SimMachine::MapMemory(uint64_t address, uint64_t length, uint64_t& mapped)
{
    Lock guard(lock_);
    // RegionOf would accept a zero length inside a region, so it is ruled out here.
    SimMemoryRegion* region = length != 0 ? RegionOf(address, length) : nullptr;
    uint32_t error = region != nullptr ? 0 : EFAULT;
    // The pointer stays good only while the region's byte vector is neither resized nor destroyed.
    // Accesses through it reach neither the models nor the journal.
    if (region != nullptr) {
        // The region's own bytes: the mapping sees the machine as it is.
        mapped = reinterpret_cast<uintptr_t>(region->bytes.data() + (address - region->base));
        mappings_[mapped] = length;
    }
    trace_->Write([&] {
        return SpanLine("memory-map", address, length) + (error != 0 ? "error " + std::to_string(error) : "ok");
    });
    return error;
}

uint32_t SimMachine::UnmapMemory(uint64_t mapped, uint64_t length)
{
    Lock guard(lock_);
    auto found = mappings_.find(mapped);
    // Both the address and the full length must match a recorded mapping, so part of one cannot be
    // released.
    uint32_t error = found != mappings_.end() && found->second == length ? 0 : EINVAL;
    if (error == 0)
        mappings_.erase(found);
    trace_->Write([&] {
        return "memory-unmap " + std::to_string(length) + " " + (error != 0 ? "error " + std::to_string(error) : "ok");
    });
    return error;
}
