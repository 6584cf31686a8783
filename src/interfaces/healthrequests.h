#pragma once
#include <cstddef>
#include <cstdint>

#include "interfaces/packedblock.h"

// The health driver's control codes and its request and reply blocks, shared by the
// system's device and the backends that answer in the driver's place.

inline constexpr char kHealthDriverDevice[] = "/dev/TkrHlth";

inline constexpr uint32_t kHealthVersionCode = 0x720C8;
inline constexpr uint32_t kHealthReadPortCode = 0x720D0;
inline constexpr uint32_t kHealthWritePortCode = 0x720D4;
inline constexpr uint32_t kHealthSlotNumberCode = 0x721F8;
inline constexpr uint32_t kHealthReadPhysicalCode = 0x72154;
inline constexpr uint32_t kHealthDataTableCode = 0x721E0;
inline constexpr uint32_t kHealthEventLogCode = 0x7220C;
inline constexpr uint32_t kHealthEnvReadCode = 0x72210;
inline constexpr uint32_t kHealthEnvWriteCode = 0x72214;
inline constexpr uint32_t kHealthControlByteCode = 0x72220;
inline constexpr uint32_t kHealthThresholdCode = 0x7223C;
inline constexpr uint32_t kHealthSdrInfoCode = 0x7224C;
inline constexpr uint32_t kHealthSdrExtensionCode = 0x72260;

// The 17-byte port record of the health driver's port requests.
struct HealthPortRecord : PackedBlock<17> {
    using Width = PackedField<uint8_t, 0>;
    using Port = PackedField<uint32_t, 1>;
    using Value = PackedField<uint32_t, 5>;
};

// In and out block of the slot-number request.
struct HealthSlotBlock : PackedBlock<4> {
    static constexpr uint8_t kNoSlot = 255;  // the driver knows no slot for the function
    using Bus = PackedField<uint8_t, 0>;
    using DeviceFunction = PackedField<uint8_t, 1>;
    using Slot = PackedField<uint8_t, 2>;
};

// In block of the physical-memory read; the bytes read are the reply.
struct HealthPhysicalAddress : PackedBlock<4> {
    using Address = PackedField<uint32_t, 0>;
};

// Reply of the version request.
struct HealthVersionBlock : PackedBlock<79> {
    using Major = PackedField<uint16_t, 0>;
    using Minor = PackedField<uint16_t, 2>;
    using Build = PackedField<uint16_t, 4>;
};

// Every variable-length reply starts with this header (the data table's echoes the data
// type in it); the reply's data follows.
inline constexpr std::size_t kHealthReplyHeader = 2;
using HealthReplyType = PackedField<uint16_t, 0>;

// The data-table request's fixed part. The caller's reply area receives the header and
// then `Length` bytes of the table.
struct HealthTableRequest : PackedBlock<16> {
    using Type = PackedField<uint16_t, 0>;
    using Length = PackedField<uint16_t, 2>;  // table 1504: the command block's size
    using Index = PackedField<uint8_t, 8>;
    using SubIndex = PackedField<uint8_t, 9>;
    using Command = PackedField<uint64_t, 8>;  // table 1504: the command block's address
};

// Table 3001 selects a record with the bytes from 8 on and says which of selectors D to
// G are given in bits 0 to 3 of byte 8; a set carries the value at 12, a get finds it in
// the reply's first data byte.
namespace tablerecord {
inline constexpr uint16_t kType = 3001;
using Given = PackedField<uint8_t, 8>;
using SelectorsAB = PackedField<uint8_t, 9>;  // A in the low nibble, B in the high
using SelectorC = PackedField<uint8_t, 10>;
using SelectorD = PackedField<uint8_t, 11>;
using Value = PackedField<uint8_t, 12>;
using SelectorE = PackedField<uint8_t, 13>;
using SelectorF = PackedField<uint8_t, 14>;
using SelectorG = PackedField<uint8_t, 15>;
using ReplyValue = PackedField<uint8_t, kHealthReplyHeader>;
}  // namespace tablerecord
static_assert(FieldFits<tablerecord::SelectorG>(HealthTableRequest::kSize));

// Table 1504, LED and SPD bytes: the request carries a command block by address.
inline constexpr uint16_t kLedSpdTable = 1504;
struct LedSpdCommand : PackedBlock<32> {
    static constexpr uint32_t kRead = 0x206, kWrite = 0x207;
    using Operation = PackedField<uint32_t, 0>;
    using First = PackedField<uint16_t, 4>;   // the address's low half
    using Second = PackedField<uint16_t, 6>;  // its high half; a write: the value in the high byte
};
struct LedSpdReply : PackedBlock<10> {
    static constexpr uint32_t kUnknownAddress = 1;
    using Type = HealthReplyType;
    using Status = PackedField<uint32_t, 2>;  // 0 when it was carried out
    using Value = PackedField<uint32_t, 6>;
};
static_assert(LedSpdReply::kSize == LedSpdReply::Value::offset + LedSpdReply::Value::size);

// The 17-byte temperature threshold record; the reply holds it back after its header.
struct HealthThresholdRecord : PackedBlock<17> {
    using Lead = PackedField<uint8_t, 0>;  // 1 in a request, as the next byte
    using Form = PackedField<uint8_t, 1>;
    using Sensor = PackedField<uint8_t, 2>;  // numbered from 0
    using Limit = PackedField<uint8_t, 9>;
    using Valid = PackedField<uint8_t, 10>;  // 1: the limit is valid
};
namespace thresholdreply {
using Sensor = FieldAt<HealthThresholdRecord::Sensor, kHealthReplyHeader>;
using Limit = FieldAt<HealthThresholdRecord::Limit, kHealthReplyHeader>;
using Valid = FieldAt<HealthThresholdRecord::Valid, kHealthReplyHeader>;
}  // namespace thresholdreply

// A ROM environment variable's read sends the name's text and gets this reply.
struct HealthRomReadReply : PackedBlock<264> {
    static constexpr std::size_t kDataOffset = 8;
    static constexpr std::size_t kMaxData = kSize - kDataOffset;
    using Status = PackedField<uint32_t, 0>;
    using DataLength = PackedField<uint32_t, 4>;  // the value's full length
    const uint8_t* Data() const { return Area<kDataOffset, kMaxData>(); }
};

// A write sends the block through one zero byte past the value.
struct HealthRomWriteBlock : PackedBlock<1024> {
    static constexpr std::size_t kNameOffset = 4, kNameSize = 256;
    static constexpr std::size_t kDataOffset = kNameOffset + kNameSize;
    static constexpr uint32_t kMaxData = kSize - kDataOffset - 1;
    using DataLength = PackedField<uint32_t, 0>;
    static constexpr uint32_t SentSize(uint32_t length) { return static_cast<uint32_t>(kDataOffset + 1) + length; }
    uint8_t* Name() { return Area<kNameOffset, kNameSize>(); }
    uint8_t* Value() { return Area<kDataOffset, kMaxData>(); }
};

// One event-log call, request and answer alike; the entry's 256 bytes lie in the data area.
struct HealthEventLogCall : PackedBlock<288> {
    static constexpr std::size_t kDataOffset = 32, kDataSize = 256;
    static constexpr uint32_t kAppend = 0xE800, kRead = 0xE801, kRewrite = 0xE802, kClear = 0xE803;
    static constexpr uint8_t kFailed = 0x87;
    using Function = PackedField<uint32_t, 0>;
    using Length = PackedField<uint32_t, 8>;  // the entry's length
    using Argument = PackedField<uint32_t, 12>;
    // In an answer.
    using Status = PackedField<uint8_t, 1>;   // kFailed, or the driver's error byte
    using Result = PackedField<uint32_t, 8>;  // not 0 when it was carried out
    uint8_t* Data() { return Area<kDataOffset, kDataSize>(); }
    const uint8_t* Data() const { return Area<kDataOffset, kDataSize>(); }
};

// The event-log entry in a call's data area; its text or fields follow the fixed part.
struct HealthEventEntry : PackedBlock<HealthEventLogCall::kDataSize> {
    using Length = PackedField<uint16_t, 0>;  // the fixed part and what follows it
    using Id = PackedField<uint32_t, 2>;
    using Severity = PackedField<uint8_t, 7>;
    using Class = PackedField<uint16_t, 8>;
    using Code = PackedField<uint16_t, 10>;
    using Count = PackedField<uint32_t, 24>;
    // Two time stamps (century, year, month, day, hour, minute): first and last seen.
    static constexpr std::size_t kFirstTime = 12, kLastTime = 18, kTimeSize = 6;
    static constexpr std::size_t kFields = 28;
    static constexpr std::size_t kFieldRoom = kSize - kFields;
};
static_assert(HealthEventEntry::kLastTime + HealthEventEntry::kTimeSize <= HealthEventEntry::Count::offset);
