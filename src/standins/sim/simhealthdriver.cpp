/*
 * Answers a health driver's control requests from the health state, ports, memory and controller
 * model of one shared machine. Control sends a request code to its handler, which checks the
 * caller's buffers, fills the output and sets `returned`, giving 0 or an errno value. Handlers for
 * tables, SDR replies, ROM variables and the event log hold the machine's recursive lock from the
 * lookup to the trace line, so the trace keeps the order in which the state was used and changed.
 * The state itself comes from the machine's description, but table replies, LED values, ROM
 * variables and log entries change as requests arrive.
 */
#include "standins/sim/simhealthdriver.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

#include "standins/linux/blockio.h"

#include "interfaces/healthrequests.h"
#include "interfaces/ipmipassthrough.h"
#include "standins/sim/models/bmc.h"

namespace {

// The reply for a request: the exact key, then the key with either selector open.
std::deque<std::vector<uint8_t>>* TableReplies(SimHealthDriver& health, uint16_t type, int index, int subIndex)
{
    using Key = SimHealthDriver::TableKey;
    constexpr int any = SimHealthDriver::kAny;
    // The first key found wins, so the order sets the precedence. For type 2, index 1, sub-index 0
    // the tries are (2, 1, 0), (2, 1, any), (2, any, 0) and (2, any, any). The pointer returned
    // reaches into the map so that the caller can remove replies, and has to be used under the
    // machine's lock.
    for (const Key& key :
         {Key{type, index, subIndex}, Key{type, index, any}, Key{type, any, subIndex}, Key{type, any, any}}) {
        auto found = health.tables.find(key);
        if (found != health.tables.end())
            return &found->second;
    }
    return nullptr;
}

std::string Selectors(int index, int subIndex)
{
    return " index " + MachineTrace::Hex(static_cast<uint64_t>(index)) + " sub " +
           MachineTrace::Hex(static_cast<uint64_t>(subIndex));
}

}  // namespace

SimHealthDriverChannel::SimHealthDriverChannel(std::shared_ptr<SimMachine> machine) : machine_(std::move(machine)) {}

uint32_t SimHealthDriverChannel::Control(uint32_t code, const void* input, uint32_t inputSize, void* output,
                                         uint32_t outputSize, uint32_t& returned)
{
    // Cleared before the dispatch, so a handler that fails early reports no bytes without having
    // to say so.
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
    case kHealthDataTableCode:
        return DataTable(input, inputSize, output, outputSize, returned);
    case kHealthSdrInfoCode:
    case kHealthSdrExtensionCode:
        return Sdr(code, input, inputSize, output, outputSize, returned);
    case kHealthControlByteCode:
        return ControlByte(input, inputSize, output, outputSize, returned);
    case kHealthThresholdCode:
        return Threshold(input, inputSize, output, outputSize, returned);
    case kHealthEventLogCode:
        return EventLog(input, inputSize, output, outputSize, returned);
    case kHealthEnvReadCode:
        return RomRead(input, inputSize, output, outputSize, returned);
    case kHealthEnvWriteCode:
        return RomWrite(input, inputSize, returned);
    case kHealthIpmiCode:
        return IpmiPassThrough(input, inputSize, output, outputSize, returned);
    default:
        return Refuse("health-request " + MachineTrace::Hex(code));
    }
}

// Gives requests the machine has no answer for one common outcome, EOPNOTSUPP, and a trace line
// naming the request.
uint32_t SimHealthDriverChannel::Refuse(const std::string& what)
{
    machine_->trace().Write(what + " error " + std::to_string(EOPNOTSUPP));
    return EOPNOTSUPP;
}

uint32_t SimHealthDriverChannel::Version(void* output, uint32_t outputSize, uint32_t& returned)
{
    HealthVersionBlock block;
    block.Set<HealthVersionBlock::Major>(machine_->health.major);
    block.Set<HealthVersionBlock::Minor>(machine_->health.minor);
    block.Set<HealthVersionBlock::Build>(machine_->health.build);
    machine_->trace().Write("health-version = " + std::to_string(machine_->health.major) + "." +
                            std::to_string(machine_->health.minor) + "." + std::to_string(machine_->health.build));
    return GiveBlock(block, output, outputSize, returned);
}

uint32_t SimHealthDriverChannel::PortRecord(uint32_t code, const void* input, uint32_t inputSize, void* output,
                                            uint32_t outputSize, uint32_t& returned)
{
    // One record serves both ways: a read fills in Value and hands the other fields back as they
    // came, a write hands the record back unchanged.
    HealthPortRecord record;
    if (!TakeBlock(input, inputSize, record))
        return EINVAL;
    uint32_t width = record.Get<HealthPortRecord::Width>();
    uint32_t port = record.Get<HealthPortRecord::Port>();
    // Ports are accessed 1, 2 or 4 bytes at a time and have 16-bit numbers, so other records are
    // turned away before the machine sees them.
    if ((width != 1 && width != 2 && width != 4) || port > 0xFFFF)
        return EINVAL;
    if (code == kHealthWritePortCode) {
        // An error from the machine is passed on as it is, with no output written and `returned`
        // still 0.
        if (uint32_t error = machine_->PortWrite(port, width, record.Get<HealthPortRecord::Value>()))
            return error;
    } else {
        uint32_t value = 0;
        if (uint32_t error = machine_->PortRead(port, width, value))
            return error;
        record.Set<HealthPortRecord::Value>(value);
    }
    return GiveBlock(record, output, outputSize, returned);
}

uint32_t SimHealthDriverChannel::ReadPhysical(const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                                              uint32_t& returned)
{
    HealthPhysicalAddress in;
    // The size of the output is also the number of bytes to read, so an empty output names no
    // range.
    if (!TakeBlock(input, inputSize, in) || output == nullptr || outputSize == 0)
        return EINVAL;
    uint64_t address = in.Get<HealthPhysicalAddress::Address>();
    // The region points at the machine's own bytes, so the lock is held until they are copied.
    std::lock_guard<std::recursive_mutex> guard(machine_->lock());
    SimMemoryRegion* region = machine_->RegionOf(address, outputSize);
    uint32_t error = region != nullptr ? 0 : EFAULT;
    if (region != nullptr) {
        // The copy has no bounds check of its own and relies on RegionOf giving a region that
        // covers the whole range. With a base of 0xF0000 and an address of 0xF0010 it starts 0x10
        // bytes into the region.
        std::memcpy(output, region->bytes.data() + (address - region->base), outputSize);
        returned = outputSize;
    }
    machine_->trace().Write("health-read-physical " + MachineTrace::Hex(address) + " " + std::to_string(outputSize) +
                            " " + MachineTrace::Outcome(error, static_cast<uint8_t*>(output), outputSize));
    return error;
}

uint32_t SimHealthDriverChannel::Slot(const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                                      uint32_t& returned)
{
    HealthSlotBlock block;
    if (!TakeBlock(input, inputSize, block))
        return EINVAL;
    // The device is in the upper five bits and the function in the lower three: 0xFA is device 31,
    // function 2.
    uint8_t devfn = block.Get<HealthSlotBlock::DeviceFunction>();
    PciAddress at{0, block.Get<HealthSlotBlock::Bus>(), static_cast<uint8_t>(devfn >> 3),
                  static_cast<uint8_t>(devfn & 7)};
    auto found = machine_->health.slots.find(at);
    // A device without a slot is not an error: the request succeeds and the block carries kNoSlot.
    uint8_t slot = found == machine_->health.slots.end() ? HealthSlotBlock::kNoSlot : found->second;
    block.Set<HealthSlotBlock::Slot>(slot);
    machine_->trace().Write("health-slot " + MachineTrace::Address(at) + " = " + std::to_string(slot));
    return GiveBlock(block, output, outputSize, returned);
}

uint32_t SimHealthDriverChannel::DataTable(const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                                           uint32_t& returned)
{
    HealthTableRequest request;
    if (!TakeBlock(input, inputSize, request) || output == nullptr || outputSize < kHealthReplyHeader)
        return EINVAL;
    auto* out = static_cast<uint8_t*>(output);
    uint16_t type = request.Get<HealthTableRequest::Type>();
    uint16_t asked = request.Get<HealthTableRequest::Length>();
    // For this type the Length field is the size of the command block, not of the reply wanted.
    // Command holds an address in this process, so the caller has to keep the block alive until
    // the request returns.
    if (type == kLedSpdTable) {
        // The command block travels by address, as the driver's own form has it.
        LedSpdCommand command;
        if (!TakeBlock(
                reinterpret_cast<const void*>(static_cast<uintptr_t>(request.Get<HealthTableRequest::Command>())),
                asked, command))
            return EINVAL;
        return LedSpd(command, out, outputSize, returned);
    }
    std::lock_guard<std::recursive_mutex> guard(machine_->lock());
    int index = request.Get<HealthTableRequest::Index>(), subIndex = request.Get<HealthTableRequest::SubIndex>();
    std::string what = "health-table " + std::to_string(type) + Selectors(index, subIndex);
    auto* replies = TableReplies(machine_->health, type, index, subIndex);
    if (replies == nullptr)
        return Refuse(what);
    // A copy, because pop_front below destroys the reply it was taken from.
    std::vector<uint8_t> reply = replies->front();
    // The last reply stays in place: a key with replies A and B answers A, B, B and so on, and
    // front() still has something to give.
    if (replies->size() > 1)
        replies->pop_front();
    // The reply is cut to what was asked and what fits, but a short one is padded. With 100 bytes
    // of room after the header, 64 asked and a reply of 10, n is 10 and room is 64, so `returned`
    // counts the header and 64 bytes, the last 54 of them zero.
    std::size_t room = std::min<std::size_t>(outputSize - kHealthReplyHeader, asked);
    std::size_t n = std::min(room, reply.size());
    std::memset(out, 0, outputSize);
    StoreField<HealthReplyType>(out, outputSize, type);
    std::memcpy(out + kHealthReplyHeader, reply.data(), n);
    returned = static_cast<uint32_t>(kHealthReplyHeader + room);
    machine_->trace().Write([&] { return what + " = " + MachineTrace::Bytes(reply.data(), static_cast<uint32_t>(n)); });
    return 0;
}

uint32_t SimHealthDriverChannel::LedSpd(const LedSpdCommand& command, uint8_t* output, uint32_t outputSize,
                                        uint32_t& returned)
{
    // Checked before anything is stored, so a write whose reply would not fit leaves the values
    // unchanged.
    if (outputSize < LedSpdReply::kSize)
        return EINVAL;
    uint32_t operation = command.Get<LedSpdCommand::Operation>();
    uint16_t first = command.Get<LedSpdCommand::First>(), second = command.Get<LedSpdCommand::Second>();
    if (operation != LedSpdCommand::kRead && operation != LedSpdCommand::kWrite)
        return Refuse("health-led-spd " + MachineTrace::Hex(operation));
    // The kind of operation decides how the second selector is read: a read uses all 16 bits of it
    // for the address, a write only the low byte.
    bool write = operation == LedSpdCommand::kWrite;
    // A write carries its value in the second selector's high byte.
    uint32_t address = (static_cast<uint32_t>(write ? second & 0xFF : second) << 16) | first;
    std::lock_guard<std::recursive_mutex> guard(machine_->lock());
    auto& values = machine_->health.ledSpd;
    uint32_t status = 0, value = 0;
    if (write) {
        // With first 0x0010 and second 0x5A02, a write stores 0x5A at 0x020010; a read of the same
        // place passes second as 0x0002. An address not seen before is added, so later reads find
        // it.
        value = second >> 8;
        values[address] = static_cast<uint8_t>(value);
    } else if (auto found = values.find(address); found != values.end()) {
        value = found->second;
    } else {
        // An address without a value is reported in the reply's status, while the request itself
        // still returns 0.
        status = LedSpdReply::kUnknownAddress;
    }
    LedSpdReply reply;
    reply.Set<LedSpdReply::Type>(kLedSpdTable);
    reply.Set<LedSpdReply::Status>(status);
    reply.Set<LedSpdReply::Value>(value);
    std::memset(output, 0, outputSize);
    GiveBlock(reply, output, outputSize, returned);
    machine_->trace().Write([&] {
        return std::string("health-led-spd ") + (write ? "write " : "read ") + MachineTrace::Hex(address) +
               (status != 0 ? " unknown" : " = " + MachineTrace::Hex(value));
    });
    return 0;
}

uint32_t SimHealthDriverChannel::Sdr(uint32_t code, const void* input, uint32_t inputSize, void* output,
                                     uint32_t outputSize, uint32_t& returned)
{
    bool info = code == kHealthSdrInfoCode;
    // The reply below is a reference into the machine's state, so the lock has to last until it is
    // copied and traced.
    std::lock_guard<std::recursive_mutex> guard(machine_->lock());
    const std::vector<uint8_t>& reply = info ? machine_->health.sdrInfo : machine_->health.sdrExtension;
    // The input of an extension request only goes into the trace; the reply does not depend on it,
    // and a null input is traced as no bytes.
    std::string what = info ? "health-sdr-info"
                            : "health-sdr-extension " + MachineTrace::Bytes(static_cast<const uint8_t*>(input),
                                                                            input == nullptr ? 0 : inputSize);
    // This test comes before the one on the buffer, so a machine without a reply refuses the
    // request whatever output was passed.
    if (reply.empty())
        return Refuse(what);
    // Unlike a table reply, this one is never cut: an output too small for all of it is an error.
    if (output == nullptr || outputSize < reply.size())
        return EINVAL;
    std::memcpy(output, reply.data(), reply.size());
    returned = static_cast<uint32_t>(reply.size());
    machine_->trace().Write([&] { return what + " = " + MachineTrace::Bytes(reply.data(), returned); });
    return 0;
}

uint32_t SimHealthDriverChannel::ControlByte(const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                                             uint32_t& returned)
{
    if (input == nullptr || inputSize < 1 || output == nullptr || outputSize < 1)
        return EINVAL;
    // The byte is echoed and traced, but nothing in the machine changes.
    uint8_t control = *static_cast<const uint8_t*>(input);
    *static_cast<uint8_t*>(output) = control;
    returned = 1;
    machine_->trace().Write([&] { return "health-control " + MachineTrace::Hex(control); });
    return 0;
}

uint32_t SimHealthDriverChannel::Threshold(const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                                           uint32_t& returned)
{
    using Record = HealthThresholdRecord;
    const auto* in = static_cast<const uint8_t*>(input);
    uint8_t sensor = 0, limit = 0, valid = 0;
    // The input only has to be long enough to hold these three fields. Whatever its size, it is
    // echoed whole behind the reply header, so the output needs room for the header and all of the
    // input.
    if (!LoadField<Record::Sensor>(in, inputSize, sensor) || !LoadField<Record::Limit>(in, inputSize, limit) ||
        !LoadField<Record::Valid>(in, inputSize, valid) || output == nullptr ||
        outputSize < kHealthReplyHeader + inputSize)
        return EINVAL;
    auto* out = static_cast<uint8_t*>(output);
    std::memset(out, 0, outputSize);
    std::memcpy(out + kHealthReplyHeader, input, inputSize);
    // The limit is overwritten inside the echoed record, so it has to be stored after the copy
    // above, which would otherwise undo it. With kAny the caller's own limit stands.
    if (machine_->health.thresholdLimit != SimHealthDriver::kAny)
        StoreField<thresholdreply::Limit>(out, outputSize, static_cast<uint8_t>(machine_->health.thresholdLimit));
    returned = static_cast<uint32_t>(kHealthReplyHeader + inputSize);
    machine_->trace().Write([&] {
        // Read back from the finished reply, so that the trace shows the limit really answered
        // next to the one asked.
        uint8_t answeredLimit = 0, answeredValid = 0;
        LoadField<thresholdreply::Limit>(out, outputSize, answeredLimit);
        LoadField<thresholdreply::Valid>(out, outputSize, answeredValid);
        return "health-threshold sensor " + MachineTrace::Hex(sensor) + " limit " + MachineTrace::Hex(limit) +
               " valid " + MachineTrace::Hex(valid) + " = limit " + MachineTrace::Hex(answeredLimit) + " valid " +
               MachineTrace::Hex(answeredValid);
    });
    return 0;
}

uint32_t SimHealthDriverChannel::EventLog(const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                                          uint32_t& returned)
{
    HealthEventLogCall call;
    if (!TakeBlock(input, inputSize, call) || output == nullptr || outputSize < call.size())
        return EINVAL;
    std::lock_guard<std::recursive_mutex> guard(machine_->lock());
    HealthEventLogCall answer;
    // The call changes the log and words its own trace line; the lock spans both, so the trace
    // lists calls in the order they took effect.
    std::string line = AnswerEventLogCall(machine_->health.eventLog, call, answer);
    std::memset(output, 0, outputSize);
    GiveBlock(answer, output, outputSize, returned);
    machine_->trace().Write(line);
    // A call the log turned down also returns 0 here; its failure is in the status byte of the
    // answer.
    return 0;
}

namespace {

// The variable's name: the zero-ended text at the start of `bytes`, at most `size` long.
std::string NameAt(const void* bytes, std::size_t size)
{
    const auto* text = static_cast<const char*>(bytes);
    // Bounded by `size`, so a name that fills its area without an ending zero is taken whole and
    // nothing after it is read.
    return std::string(text, strnlen(text, size));
}

}  // namespace

uint32_t SimHealthDriverChannel::RomRead(const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                                         uint32_t& returned)
{
    constexpr std::size_t kHeader = HealthRomReadReply::kDataOffset;
    if (input == nullptr || inputSize == 0 || output == nullptr || outputSize < kHeader)
        return EINVAL;
    std::string name = NameAt(input, inputSize);
    std::lock_guard<std::recursive_mutex> guard(machine_->lock());
    auto found = machine_->health.romVariables.find(name);
    // A missing variable is ENOENT, whereas one with an empty value succeeds with a data length of
    // 0.
    if (found == machine_->health.romVariables.end()) {
        machine_->trace().Write("health-rom-read " + name + " error " + std::to_string(ENOENT));
        return ENOENT;
    }
    const std::vector<uint8_t>& value = found->second.value;
    auto* out = static_cast<uint8_t*>(output);
    std::memset(out, 0, outputSize);
    // The full size is stored even when fewer bytes fit: a value of 100 bytes with room for 40
    // answers a length of 100 and 40 bytes, so the caller can see that it was cut.
    StoreField<HealthRomReadReply::DataLength>(out, outputSize, static_cast<uint32_t>(value.size()));
    std::size_t n = std::min<std::size_t>(value.size(), outputSize - kHeader);
    if (n > 0)
        std::memcpy(out + kHeader, value.data(), n);  // an empty value has no bytes at all
    returned = static_cast<uint32_t>(kHeader + n);
    machine_->trace().Write([&] {
        return "health-rom-read " + name + " = " +
               MachineTrace::Bytes(value.data(), static_cast<uint32_t>(value.size()));
    });
    return 0;
}

uint32_t SimHealthDriverChannel::RomWrite(const void* input, uint32_t inputSize, uint32_t& returned)
{
    using Block = HealthRomWriteBlock;
    constexpr std::size_t kData = Block::kDataOffset;
    const auto* in = static_cast<const uint8_t*>(input);
    uint32_t length = 0;
    // The size is compared with kData first because the subtraction is unsigned: for a shorter
    // input it would wrap round and let nearly any length pass.
    if (inputSize < kData || !LoadField<Block::DataLength>(in, inputSize, length) || length > inputSize - kData)
        return EINVAL;
    std::string name = NameAt(in + Block::kNameOffset, Block::kNameSize);
    std::lock_guard<std::recursive_mutex> guard(machine_->lock());
    auto& variables = machine_->health.romVariables;
    auto found = variables.find(name);
    // Only a variable that exists can be read-only; an unknown name goes on and is created below.
    if (found != variables.end() && found->second.readOnly) {
        machine_->trace().Write("health-rom-write " + name + " error " + std::to_string(EACCES));
        return EACCES;
    }
    // Indexing adds the variable when the name is new. A length of 0 leaves it with an empty value
    // rather than removing it.
    variables[name].value.assign(in + kData, in + kData + length);
    returned = 0;
    machine_->trace().Write(
        [&] { return "health-rom-write " + name + " = " + MachineTrace::Bytes(in + kData, length); });
    return 0;
}

uint32_t SimHealthDriverChannel::IpmiPassThrough(const void* input, uint32_t inputSize, void* output,
                                                 uint32_t outputSize, uint32_t& returned)
{
    IpmiPassThroughBlock block;
    // The input may stop after the header or within the data, but the output has to hold a full
    // block, since the whole reply block is copied into it.
    if (input == nullptr || inputSize < kPassThroughHeader || inputSize > block.size() || output == nullptr ||
        outputSize < block.size())
        return EINVAL;
    std::memcpy(block.data(), input, inputSize);
    const uint16_t count = block.Get<IpmiPassThroughBlock::DataLength>();
    // The stated count is held against the bytes that really arrived: with 4 bytes after the
    // header, a count of 5 is refused.
    if (count > inputSize - kPassThroughHeader)
        return EINVAL;
    // The controller is handed the machine while this lock is held; as the mutex is recursive, the
    // same thread can take it again inside Ask.
    std::lock_guard<std::recursive_mutex> guard(machine_->lock());
    BmcModel* controller = machine_->FindModel<BmcModel>();
    // Without a controller model in the machine, the request is refused like an unknown one.
    if (controller == nullptr)
        return Refuse("health-ipmi");
    auto answer = controller->Ask(*machine_, block.Get<IpmiPassThroughBlock::NetFunction>(),
                                  block.Get<IpmiPassThroughBlock::Command>(), block.Data(), count);
    // The controller never answered: the driver gives up as on a time-out.
    if (!answer)
        return ETIMEDOUT;
    IpmiPassThroughBlock reply;
    // Data beyond the block's room is dropped, and DataLength states what is left, not what the
    // controller gave.
    const std::size_t n = std::min(answer->data.size(), kPassThroughData);
    reply.Set<IpmiPassThroughBlock::DataLength>(static_cast<uint16_t>(n));
    reply.Set<IpmiPassThroughBlock::NetFunction>(answer->netFunction);
    // In a reply the Command field carries the completion code, so a command the controller turned
    // down still returns 0 here and shows its failure there.
    reply.Set<IpmiPassThroughBlock::Command>(answer->completionCode);
    if (n > 0)
        std::memcpy(reply.Data(), answer->data.data(), n);
    std::memcpy(output, reply.data(), reply.size());
    // Counts only the header and the data in use, though the full block was copied: 3 data bytes
    // give the header size plus 3.
    returned = static_cast<uint32_t>(kPassThroughHeader + n);
    return 0;
}
