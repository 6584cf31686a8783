#pragma once
#include <cstdint>
#include <functional>

#include "interfaces/packedblock.h"

// The KVAP packets exchanged with the management processor: packed little-endian
// records, zero-filled when made. Each record names its fields once, as offsets into
// its fixed size; every access is checked against that size at compile time.
namespace kvap {

constexpr std::uint16_t kReplyBit = 0x8000;
constexpr std::size_t kHeaderSize = 8;

// The header every request and reply starts with.
using Length = PackedField<std::uint16_t, 0>;
using Sequence = PackedField<std::uint16_t, 2>;
using Command = PackedField<std::uint16_t, 4>;
using Reserved = PackedField<std::uint16_t, 6>;
// The status word of every reply but that of 0x0088.
using Status = PackedField<std::uint32_t, 8>;

// A record of N bytes whose header says its command and length.
template <std::size_t N>
class Record : public PackedBlock<N> {
public:
    static_assert(N >= kHeaderSize, "a record holds its header");
    Record() = default;
    explicit Record(std::uint16_t command, std::uint16_t length = static_cast<std::uint16_t>(N))
    {
        static_assert(N <= 0xFFFF, "the length field is 16 bits");
        this->template Set<Length>(length);
        this->template Set<Command>(command);
    }
    std::uint16_t length() const { return this->template Get<Length>(); }
    std::uint16_t sequence() const { return this->template Get<Sequence>(); }
    std::uint16_t command() const { return this->template Get<Command>(); }
    void SetSequence(std::uint16_t value) { this->template Set<Sequence>(value); }
};

// The command codes the system sends.
enum : std::uint16_t {
    kGetStatus = 0x0002,
    kResetUsers = 0x0017,
    kXmlPart = 0x0043,
    kEepromBlock = 0x0070,
    kI2c = 0x0072,
    kLoopback = 0x0077,
    kLogin = 0x0078,
    kCliConfiguration = 0x0084,
    kIoBits = 0x0088,
    kAssetTag = 0x0110,
    kPlatformDefinition = 0x0200,
};

// 0x0002 Get Status: request is the header alone.
using GetStatusRequest = Record<8>;
using GetStatusReply = Record<100>;
namespace getstatus {
using FirmwareVersion = PackedField<std::uint16_t, 16>;  // high byte major, low byte minor
using HardwareGeneration = PackedField<std::uint32_t, 30>;
using BoardClass = PackedField<std::uint8_t, 68>;
using StatusFlag = PackedField<std::uint8_t, 70>;
using Application = PackedField<std::uint8_t, 71>;
}  // namespace getstatus

// 0x0017 reset users to factory defaults.
using ResetUsersRequest = Record<16>;
using ResetUsersReply = Record<12>;
namespace resetusers {
constexpr std::size_t kConfirmation = 8, kConfirmationSize = 8;
}
static_assert(resetusers::kConfirmation + resetusers::kConfirmationSize <= ResetUsersRequest::kSize);

// 0x0043 XML pass-through part: the text follows the header, without a terminating zero.
namespace xmlpart {
constexpr std::size_t kMaxText = 2048;
constexpr std::size_t kRequestSize = kHeaderSize + kMaxText;
constexpr std::size_t kReplySize = 2060;
constexpr std::size_t kReplyText = 12;
constexpr std::uint16_t kEndPart = 3;
constexpr std::uint32_t kBusy = 0x80000004u;
using ErrorCode = PackedField<std::uint32_t, 8>;
}  // namespace xmlpart
using XmlPartRequest = Record<xmlpart::kRequestSize>;
using XmlPartReply = Record<xmlpart::kReplySize>;
static_assert(xmlpart::kReplyText + xmlpart::kMaxText <= XmlPartReply::kSize);

// 0x0070 EEPROM block: the interface's form (read or write) and the controller's (write).
namespace eeprom {
constexpr std::size_t kBlockSize = 128;
constexpr std::size_t kGuard = 8;
using Operation = PackedField<std::uint32_t, 16>;  // interface form: 1 read, 2 write
constexpr std::uint32_t kRead = 1, kWrite = 2;
constexpr std::size_t kInterfaceBlock = 20;   // in the interface's request
constexpr std::size_t kReplyBlock = 12;       // in the interface's reply
constexpr std::size_t kControllerBlock = 16;  // in the controller's request
}  // namespace eeprom
using EepromRequest = Record<148>;
using EepromReply = Record<140>;
using ControllerEepromRequest = Record<144>;
static_assert(eeprom::Operation::offset + eeprom::Operation::size <= eeprom::kInterfaceBlock);
static_assert(eeprom::kInterfaceBlock + eeprom::kBlockSize <= EepromRequest::kSize);
static_assert(eeprom::kReplyBlock + eeprom::kBlockSize <= EepromReply::kSize);
static_assert(eeprom::kControllerBlock + eeprom::kBlockSize <= ControllerEepromRequest::kSize);

// 0x0072 I2C transaction, request and reply alike.
namespace i2c {
constexpr std::size_t kGuard = 12;
using Address = PackedField<std::uint16_t, 20>;
using Engine = PackedField<std::uint8_t, 22>;
using WriteCount = PackedField<std::uint8_t, 23>;
using ReadCount = PackedField<std::uint8_t, 24>;
constexpr std::size_t kData = 25;
constexpr std::size_t kMaxData = 32;
}  // namespace i2c
using I2cPacket = Record<57>;
static_assert(i2c::ReadCount::offset + i2c::ReadCount::size <= i2c::kData);
static_assert(i2c::kData + i2c::kMaxData <= I2cPacket::kSize);

// 0x0077 network loopback.
using LoopbackRequest = Record<24>;
using LoopbackReply = Record<32>;
namespace loopback {
constexpr std::size_t kGuard = 8;
using Mode = PackedField<std::uint32_t, 16>;
using Packets = PackedField<std::uint32_t, 20>;
using Err = PackedField<std::uint32_t, 8>;
using Running = PackedField<std::uint32_t, 12>;
using Sent = PackedField<std::uint32_t, 16>;
using Received = PackedField<std::uint32_t, 20>;
using Bad = PackedField<std::uint32_t, 24>;
using Discarded = PackedField<std::uint32_t, 28>;
}  // namespace loopback

// 0x0078 log in or out.
using LoginRequest = Record<268>;
using LoginReply = Record<24>;
namespace login {
using Action = PackedField<std::uint32_t, 8>;
constexpr std::size_t kUser = 12, kPassword = 140, kFieldSize = 128;
constexpr std::size_t kMaxCharacters = 24;
using ErrorCode = PackedField<std::uint32_t, 8>;
using Handle = PackedField<std::uint32_t, 12>;
using Type = PackedField<std::uint32_t, 16>;
using PrivilegeMask = PackedField<std::uint32_t, 20>;
}  // namespace login
static_assert(login::Action::offset + login::Action::size <= login::kUser);
static_assert(login::kUser + login::kFieldSize <= login::kPassword);
static_assert(login::kPassword + login::kFieldSize <= LoginRequest::kSize);

// 0x0084 CLI configuration: four configuration bytes from offset 8.
using CliRequest = Record<20>;
using CliReply = Record<12>;
namespace cli {
constexpr std::size_t kBytes = 8;
}
static_assert(cli::kBytes + 4 <= CliReply::kSize);

// 0x0088 I/O-bits access, request and reply alike; the reply's status is at 20.
using IoBitsPacket = Record<28>;
namespace iobits {
using Operation = PackedField<std::uint32_t, 8>;
using Index = PackedField<std::uint32_t, 12>;
using IoStatus = PackedField<std::uint32_t, 20>;
using Value = PackedField<std::uint8_t, 27>;
constexpr std::uint32_t kMemId = 1, kGpi = 2, kOp3 = 3, kGpo = 4, kOp5 = 5, kOp10 = 10;
}  // namespace iobits

// 0x0110 asset tag: the tag form (write, read) and the lock form.
using AssetTagRequest = Record<84>;
using AssetTagReply = Record<88>;
using AssetLockRequest = Record<52>;
using AssetLockReply = Record<56>;
namespace assettag {
using Signature = PackedField<std::uint32_t, 8>;
using Word12 = PackedField<std::uint32_t, 12>;
using Word16 = PackedField<std::uint32_t, 16>;
using Word20 = PackedField<std::uint32_t, 20>;
using Word24 = PackedField<std::uint32_t, 24>;
using Function = PackedField<std::uint32_t, 28>;
using Word32 = PackedField<std::uint32_t, 32>;
using Word36 = PackedField<std::uint32_t, 36>;
using Word40 = PackedField<std::uint32_t, 40>;
using Word44 = PackedField<std::uint32_t, 44>;
constexpr std::uint32_t kWriteTag = 9, kReadTag = 8, kLock = 7;
constexpr std::size_t kRequestTag = 48, kTagSize = 36;
using RequestLock = PackedField<std::uint32_t, 48>;
using ErrorCode = PackedField<std::int32_t, 8>;
using FeatureSupported = PackedField<std::uint32_t, 16>;
using RevisionSupported = PackedField<std::uint32_t, 24>;
using FunctionSupported = PackedField<std::uint32_t, 36>;
using FunctionRevisionSupported = PackedField<std::uint32_t, 44>;
using FunctionSuccessful = PackedField<std::uint32_t, 48>;
constexpr std::size_t kReplyTag = 52;
using ReplyLock = PackedField<std::uint32_t, 52>;
}  // namespace assettag
static_assert(assettag::Function::offset + assettag::Function::size <= assettag::kRequestTag);
static_assert(assettag::kRequestTag + assettag::kTagSize <= AssetTagRequest::kSize);
static_assert(assettag::FunctionSuccessful::offset + assettag::FunctionSuccessful::size <= assettag::kReplyTag);
static_assert(assettag::kReplyTag + assettag::kTagSize <= AssetTagReply::kSize);
static_assert(assettag::RequestLock::offset + assettag::RequestLock::size <= AssetLockRequest::kSize);
static_assert(assettag::ReplyLock::offset + assettag::ReplyLock::size <= AssetLockReply::kSize);

// 0x0200 platform definition.
using PlatDefRequest = Record<4032>;
using PlatDefReply = Record<4122>;
namespace platdef {
using SubCommand = PackedField<std::uint16_t, 12>;
using DataLength = PackedField<std::uint32_t, 16>;  // sub-command 8; 5: the patch length
using TableOffset = PackedField<std::uint32_t, 20>;
using Index = PackedField<std::uint16_t, 28>;  // 7: start index; 6: record id
using PatchCount = PackedField<std::uint16_t, 30>;
constexpr std::uint16_t kPatch = 5, kOneRecord = 6, kRecordList = 7, kTableData = 8;
constexpr std::size_t kData = 32;
// In a list reply.
using NextIndex = PackedField<std::uint16_t, 28>;
using EntryCount = PackedField<std::uint16_t, 30>;
constexpr std::uint16_t kNoMoreEntries = 0xFFFF;
constexpr std::size_t kEntrySize = 32, kMaxEntries = 127;
constexpr std::size_t kHeaderSize = 112, kRecordReadSize = 32, kRecordSize = 128;
constexpr std::uint8_t kEndOfTable = 0xFF;
}  // namespace platdef
static_assert(platdef::PatchCount::offset + platdef::PatchCount::size <= platdef::kData);

// The table header and a table record, as read from the reply's data.
using PlatDefTableHeader = PackedBlock<platdef::kHeaderSize>;
namespace platdefheader {
using MajorVersion = PackedField<std::uint8_t, 66>;
using MinorVersion = PackedField<std::uint8_t, 67>;
using RecordCount = PackedField<std::uint32_t, 72>;
using TotalSize = PackedField<std::uint32_t, 76>;
}  // namespace platdefheader
using PlatDefTableRecord = PackedBlock<platdef::kRecordReadSize>;
using PlatDefListEntry = PackedBlock<platdef::kEntrySize>;
namespace platdefrecord {
using DeviceType = PackedField<std::uint8_t, 0>;
using Length16 = PackedField<std::uint8_t, 1>;  // the record's length in 16-byte units
using RecordId = PackedField<std::uint16_t, 2>;
}  // namespace platdefrecord
using PlatDefPatch = PackedBlock<6>;
namespace platdefpatch {
using RecordId = PackedField<std::uint16_t, 0>;
using KindOffset = PackedField<std::uint16_t, 2>;  // kind in the top 4 bits, offset in the low 12
using First = PackedField<std::uint8_t, 4>;
using Second = PackedField<std::uint8_t, 5>;
constexpr std::uint16_t kMask = 0, kWriteByte = 1;
}  // namespace platdefpatch

// The buffer the controller's channels receive into.
constexpr std::size_t kControllerBufferSize = 4096;

// Sequence numbers: the low 16 bits of the runtime's pseudo-random generator, unless
// a test installs a source of its own (null restores the generator).
using SequenceSource = std::function<std::uint16_t()>;
std::uint16_t NextSequence();
SequenceSource SetSequenceSource(SequenceSource source);

// Who judges a reply: each sender has its own acceptance rule.
enum class ReplyRule {
    Interface,           // the interface's exchange
    PlatformDefinition,  // the first reply is taken
    ControllerMain,      // equal sequence, equal command apart from the reply bit
    Diagnosis,           // equal sequence, command with the reply bit set
    XmlPassThrough,      // no sequence check
};
// Whether a reply received with library status 0 answers the request.
bool AcceptsReply(ReplyRule rule, std::uint16_t requestSequence, std::uint16_t requestCommand,
                  std::uint16_t replySequence, std::uint16_t replyCommand);

// Whether a received record's length field describes a record that fits the buffer it
// was received into (header included).
bool LengthFits(const std::uint8_t* record, std::size_t bufferSize);

// The failure texts of the commands' status words.
const char* I2cStatusText(std::uint32_t status);
// The diagnosis channel's I2C statuses (100 is success); null for 100 and 0.
const char* DiagnosisI2cStatusText(std::uint32_t status);
const char* LoopbackStatusText(std::uint32_t status);
const char* IoBitsStatusText(std::uint32_t status);
// Null for a code without a text of its own (the caller logs it as a number).
const char* AssetTagStatusText(std::int32_t code);

}  // namespace kvap
