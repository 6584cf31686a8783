// The commands of the channel interface: status and version, I/O bits and ports,
// loopback, CLI configuration, log-in, the processor's EEPROM, the user reset and I2C.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "common/foundation/debuglog.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/translator.h"
#include "common/hwaccess/portio.h"
#include "common/management/tavrininterface.h"
#include "interfaces/kvapguards.h"

namespace {

using namespace kvap;

// The guard is eight raw bytes, not a terminated string. Taking it as an array reference makes the
// compiler reject a guard of another length.
template <std::size_t Offset, typename Record>
void PutGuard(Record& record, const char (&guard)[8])
{
    std::memcpy(record.template Area<Offset, 8>(), guard, 8);
}

// A PmrError whose caption is translated for its text.
[[noreturn]] void Fail(const std::string& caption)
{
    throw PmrError(caption, Translate(caption), "");
}

// Clears a buffer that held a credential, in a way the compiler keeps.
void Wipe(void* bytes, std::size_t size)
{
    // Without volatile, writes to a buffer that is not read again could be removed as dead stores.
    volatile auto* p = static_cast<volatile std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = 0;
}

// A guarded exchange whose reply carries a status word: false, logged under `caller`
// (its leading line break included), when the exchange or that status fails; a failed
// status also logs `statusFollowUp` when given.
template <typename Reply, typename Request>
bool ExchangeSucceeds(TavrinInterface& channel, Reply& reply, const Request& request, const char* caller,
                      const char* statusFollowUp = nullptr)
{
    // Failure comes in two layers: the exchange itself, then the status word inside the reply. The
    // reply is looked at only when the exchange succeeded.
    if (const std::uint32_t status = channel.SendKVAPPacket(reply, request); status != 0) {
        LogMessage("%s - KVAPP transaction failed status = %x \n", caller, status);
        return false;
    }
    if (reply.template Get<Status>() != 0) {
        LogMessage("%s - Error code received in return packet = %x \n", caller, reply.template Get<Status>());
        if (statusFollowUp != nullptr)
            LogMessage("%s", statusFollowUp);
        return false;
    }
    return true;
}

}  // namespace

// Asks for the status and stores the firmware version and hardware generation in the object, where
// the capability checks below read them. The outputs and the stored values are set only after both
// failure checks, so a throw leaves them as they were.
void TavrinInterface::getBMU_Version(std::uint32_t& major, std::uint32_t& minor, std::uint8_t& application,
                                     std::uint8_t& boardClass, std::uint32_t& generation, std::uint32_t& versionWord)
{
    GetStatusRequest request(kGetStatus);
    request.SetSequence(NextSequence());
    GetStatusReply reply;
    const std::uint32_t status = SendKVAPPacket(reply, request);
    if (status != 0) {
        LogMessage("\n TavrinInterface::getBMU_Version - KVAPP transaction failed status = %x \n", status);
        throw std::runtime_error("TavrinInterface::getBMU_Version - KVAPP transaction failed status");
    }
    if (reply.Get<Status>() != 0) {
        LogMessage("\n TavrinInterface::getBMU_Version - Error code received in return packet = %x \n",
                   reply.Get<Status>());
        throw std::runtime_error("TavrinInterface::getBMU_Version - Error code received in return packet");
    }
    versionWord = reply.Get<getstatus::FirmwareVersion>();
    // The low byte is the minor version and everything above it the major: 0x11A gives major 1 and
    // minor 0x1A, which is 26.
    major = versionWord >> 8;
    minor = versionWord & 0xFF;
    generation = reply.Get<getstatus::HardwareGeneration>();
    application = reply.Get<getstatus::Application>();
    boardClass = reply.Get<getstatus::BoardClass>();
    firmwareMajor_ = major;
    firmwareMinor_ = minor;
    hardwareGeneration_ = generation;
    LogMessage("tavrininterface: BMU firmware version major = %x \n", major);
    LogMessage("tavrininterface: BMU firmware version minor = %x \n", minor);
    LogMessage("tavrininterface: BMU HW version = %x \n", generation);
    LogMessage("tavrininterface: BMU Application = %x \n", application);
    LogMessage("tavrininterface: BMU GYT_Class = %x \n", boardClass);
}

// Sends the same command as getBMU_Version but stores nothing in the object and does not throw on
// a bad status. False therefore means either that the flag is not 1 or that no good answer came.
bool TavrinInterface::GetStatusFlag()
{
    GetStatusRequest request(kGetStatus);
    GetStatusReply reply;
    if (SendKVAPPacket(reply, request) != 0) {
        LogMessage("tavrininterface: KVAP packet send Get Status failed\n");
        return false;
    }
    if (reply.Get<Status>() != 0) {
        LogMessage("tavrininterface: get status for BMU firmware version failed\n");
        return false;
    }
    return reply.Get<getstatus::StatusFlag>() == 1;
}

// Turns the exceptions of getBMU_Version into false. A success also refreshes hardwareGeneration_
// and firmwareMajor_, which the callers rely on.
bool TavrinInterface::CapabilityVersion(std::uint8_t& application, std::uint32_t& versionWord)
{
    std::uint32_t major = 0, minor = 0, generation = 0;
    std::uint8_t boardClass = 0;
    try {
        getBMU_Version(major, minor, application, boardClass, generation, versionWord);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool TavrinInterface::IsApplication4()
{
    std::uint8_t application = 0;
    std::uint32_t word = 0;
    // The order matters: CapabilityVersion must run first, since it refreshes hardwareGeneration_
    // and fills `application` for the tests after it.
    return CapabilityVersion(application, word) && hardwareGeneration_ >= 4 && application == 4;
}

bool TavrinInterface::IsApplication4Major2()
{
    std::uint8_t application = 0;
    std::uint32_t word = 0;
    // Wider than IsApplication4 in accepting applications above 4, narrower in asking for firmware
    // major 2 or later.
    return CapabilityVersion(application, word) && hardwareGeneration_ >= 4 && application >= 4 && firmwareMajor_ >= 2;
}

bool TavrinInterface::IsFirmwareLevel126()
{
    // 0x11A is version 1.26 in the packed form, minor 0x1A being 26.
    return FirmwareLevelAtLeast(0x11A, "In BMU3 Block");
}

bool TavrinInterface::IsFirmwareLevel128()
{
    // 0x11C is version 1.28; the null note means that nothing extra is logged.
    return FirmwareLevelAtLeast(0x11C, nullptr);
}

// Decides by generation and application first, and compares the version only where those leave it
// open. No answer from the processor counts as not reaching the level.
bool TavrinInterface::FirmwareLevelAtLeast(std::uint32_t level, const char* wordNote)
{
    std::uint8_t application = 0;
    std::uint32_t word = 0;
    if (!CapabilityVersion(application, word))
        return false;
    // Here the level is met whatever the firmware version says.
    if (hardwareGeneration_ >= 4 && application == 4)
        return true;
    if (hardwareGeneration_ == 3 || (hardwareGeneration_ >= 4 && application == 3)) {
        if (wordNote != nullptr)
            LogMessage("%s", wordNote);
        // The whole word can be compared because the major version sits above the minor: 0x200
        // passes a level of 0x11A, 0x119 does not.
        return word >= level;
    }
    return false;
}

// --- I/O bits and ports ---

std::uint8_t TavrinInterface::ReadIOBitsAccessByte(std::uint32_t operation, std::uint32_t index)
{
    // The operation selects the kind of access and the index the byte within it. The same packet
    // type serves as request and reply.
    IoBitsPacket request(kIoBits);
    request.Set<iobits::Operation>(operation);
    request.Set<iobits::Index>(index);
    IoBitsPacket reply;
    if (SendKVAPPacket(reply, request) != 0)
        Fail("KVAP Packet Send Failed Status");
    LogMessage("ReadIOBitsAccessByte value = %x\n", reply.Get<iobits::Value>());
    // A delivered reply can still report a refused access. Its text becomes the caption of the
    // PmrError, so a caller never receives a value that came with an error status.
    if (const std::uint32_t status = reply.Get<iobits::IoStatus>(); status != 0) {
        const char* text = IoBitsStatusText(status);
        LogMessage("ReadIOBitsAccessByte error = %s\n", text);
        Fail(text);
    }
    return reply.Get<iobits::Value>();
}

// A normal return means that the reply's status was zero; the value is not read back. Failures
// throw PmrError, as in the read.
void TavrinInterface::WriteIOBitsAccessByte(std::uint32_t operation, std::uint32_t index, std::uint8_t value)
{
    LogMessage("WriteIOBitsAccessByte value = %x\n", value);
    IoBitsPacket request(kIoBits);
    request.Set<iobits::Operation>(operation);
    request.Set<iobits::Index>(index);
    request.Set<iobits::Value>(value);
    IoBitsPacket reply;
    if (SendKVAPPacket(reply, request) != 0)
        Fail("KVAP Packet Send Failed Status");
    if (const std::uint32_t status = reply.Get<iobits::IoStatus>(); status != 0) {
        const char* text = IoBitsStatusText(status);
        LogMessage("WriteIOBitsAccessByte error = %s\n", text);
        Fail(text);
    }
}

std::uint8_t TavrinInterface::ReadMemIdByte(std::uint32_t index)
{
    return ReadIOBitsAccessByte(iobits::kMemId, index);
}

// Callers pass both an index and a port, as ioBitsAccess_ decides here which is used: the index
// through the channel, or the port through direct port I/O.
std::uint8_t TavrinInterface::PortRead(std::uint32_t operation, std::uint32_t index, std::uint32_t port)
{
    if (ioBitsAccess_)
        return ReadIOBitsAccessByte(operation, index);
    return static_cast<std::uint8_t>(IoportInBYTE(port));
}

void TavrinInterface::PortWrite(std::uint32_t operation, std::uint32_t index, std::uint32_t port, std::uint8_t value)
{
    // The same choice as in PortRead. A refused write through the channel throws PmrError.
    if (ioBitsAccess_)
        WriteIOBitsAccessByte(operation, index, value);
    else
        IoportOutBYTE(port, value);
}

std::uint8_t TavrinInterface::ReadGpiPort(std::uint32_t offset, std::uint32_t base)
{
    // Only the index is cut to its low four bits; the port keeps the whole offset. Offset 0x52
    // with base 0xC00 gives index 2 or port 0xC52.
    return PortRead(iobits::kGpi, offset & 0xF, base + offset);
}

std::uint8_t TavrinInterface::ReadPortOp10(std::uint32_t offset, std::uint32_t base)
{
    return PortRead(iobits::kOp10, offset & 0xF, base + offset);
}

std::uint8_t TavrinInterface::ReadPortOp3(std::uint32_t offset, std::uint32_t base)
{
    // The offset is not masked here: 0x12 stays index 0x12, where ReadGpiPort would make it 2.
    return PortRead(iobits::kOp3, offset, base + offset);
}

void TavrinInterface::WriteGpoPort(std::uint32_t offset, std::uint32_t base, std::uint8_t value)
{
    // Masks the index as ReadGpiPort does, so a read and a write with the same offset use the same
    // index.
    PortWrite(iobits::kGpo, offset & 0xF, base + offset, value);
}

void TavrinInterface::WritePortOp5(std::uint32_t offset, std::uint32_t base, std::uint8_t value)
{
    // Passes the offset whole as the index, like ReadPortOp3.
    PortWrite(iobits::kOp5, offset, base + offset, value);
}

// --- loopback, CLI, log-in, EEPROM, reset ---

LoopbackReply TavrinInterface::TestNetworkLoopback(std::uint32_t mode, std::uint32_t packets)
{
    LoopbackRequest request(kLoopback);
    PutGuard<loopback::kGuard>(request, kGuardA);
    request.Set<loopback::Mode>(mode);
    request.Set<loopback::Packets>(packets);
    LogMessage("TestNetworkLoopback sendPacket:\n");
    LogMessage("  size    : 0x%02x\n  seq     : 0x%02x\n  com     : 0x%02x\n", request.length(), request.sequence(),
               request.command());
    LogMessage("  mode    : 0x%02x\n  packets : 0x%02x\n", mode, packets);
    LoopbackReply reply;
    if (SendKVAPPacket(reply, request) != 0)
        Fail("KVAP Packet Send Failed Status");
    LogMessage("TestNetworkLoopback responsePacket:\n");
    LogMessage("  size    : 0x%02x\n  seq     : 0x%02x\n  com     : 0x%02x\n", reply.length(), reply.sequence(),
               reply.command());
    LogMessage("  err     : 0x%02x\n  running : 0x%02x\n", reply.Get<loopback::Err>(), reply.Get<loopback::Running>());
    LogMessage("  sent    : %u\n  recv    : %u\n  bad     : %u\n  discard : %u\n", reply.Get<loopback::Sent>(),
               reply.Get<loopback::Received>(), reply.Get<loopback::Bad>(), reply.Get<loopback::Discarded>());
    // The counters are logged before this check, so the log still has them when the error throws.
    if (const std::uint32_t err = reply.Get<loopback::Err>(); err != 0) {
        const char* text = LoopbackStatusText(err);
        LogMessage("TestNetworkLoopback error = %s\n", text);
        Fail(text);
    }
    // From generation 3 on, a run with status zero can still fail on its counters: 100 sent and 99
    // received throws even with no bad packet. The stored generation is used, without asking the
    // processor again.
    if (hardwareGeneration_ >= 3 && reply.Get<loopback::Running>() != 0 &&
        (reply.Get<loopback::Bad>() != 0 || reply.Get<loopback::Received>() < reply.Get<loopback::Sent>())) {
        LogMessage("BMU3 TestNetworkLoopback error = %s\n", "Bad or discarded packets found");
        Fail("Bad or discarded packets found");
    }
    return reply;
}

bool TavrinInterface::SetCLI_Configuration(std::uint8_t first, std::uint8_t second, std::uint8_t third,
                                           std::uint8_t fourth)
{
    CliRequest request(kCliConfiguration);
    request.SetSequence(NextSequence());
    // The pointer leads into the request itself, so these assignments fill the packet in the order
    // of the arguments.
    std::uint8_t* bytes = request.Area<cli::kBytes, 4>();
    bytes[0] = first;
    bytes[1] = second;
    bytes[2] = third;
    bytes[3] = fourth;
    CliReply reply;
    if (SendKVAPPacket(reply, request) != 0) {
        LogMessage(" TavrinInterface::SetCLI_Configuration, error in SendKVAPPacket!\n");
        return false;
    }
    LogMessage(
        "SetCLI_Configuration receivePacket:\n  size : 0x%02x\n  seq  : 0x%02x\n  com  : 0x%02x\n"
        "  err  : 0x%02x\n",
        reply.length(), reply.sequence(), reply.command(), reply.Get<Status>());
    // The exchange succeeded, but the processor can still have refused the settings.
    if (reply.Get<Status>() != 0) {
        LogMessage("SetCLI_Configuration failed, error_code: %d\n", reply.Get<Status>());
        return false;
    }
    return true;
}

bool TavrinInterface::LoginLogoutWithPassword(std::uint8_t action, const std::string& user, const std::string& password)
{
    LogMessage("\n In TavrinInterface::LoginLogoutWithPassword\n");
    // Checked before the request exists, because the copies below use the strings' own lengths and
    // the fields have a fixed size. A text of 24 characters is accepted, one of 25 throws.
    if (user.size() > login::kMaxCharacters || password.size() > login::kMaxCharacters)
        throw std::invalid_argument("a management-processor user name or password holds at most 24 characters");
    LoginRequest request(kLogin);
    request.SetSequence(NextSequence());
    request.Set<login::Action>(action);
    std::memcpy(request.Area<login::kUser, login::kFieldSize>(), user.data(), user.size());
    std::memcpy(request.Area<login::kPassword, login::kFieldSize>(), password.data(), password.size());
    LoginReply reply;
    const std::uint32_t status = SendKVAPPacket(reply, request);
    // Cleared as soon as the packet has been sent, ahead of the logging and the return, so the
    // credential is gone from the request whether or not the log-in succeeded.
    Wipe(request.data(), request.size());
    LogMessage("pkt_0078 Return Payload: \n");
    LogMessage(
        "  error_code    : 0x%02x\n  handle        : 0x%02x\n  type          : 0x%02x\n"
        "  privelage mask: 0x%02x\n",
        reply.Get<login::ErrorCode>(), reply.Get<login::Handle>(), reply.Get<login::Type>(),
        reply.Get<login::PrivilegeMask>());
    // The reply is logged in either case, but success needs both a completed exchange and a zero
    // error code.
    return status == 0 && reply.Get<login::ErrorCode>() == 0;
}

bool TavrinInterface::ReadBMuEeprom(std::vector<std::uint8_t>& bytes)
{
    EepromRequest request(kEepromBlock);
    request.SetSequence(NextSequence());
    PutGuard<eeprom::kGuard>(request, kGuardB);
    request.Set<eeprom::Operation>(eeprom::kRead);
    EepromReply reply;
    if (!ExchangeSucceeds(*this, reply, request, "\n TavrinInterface::ReadBMuEeprom"))
        return false;
    const std::uint8_t* block = reply.Area<eeprom::kReplyBlock, eeprom::kBlockSize>();
    // The block is appended, not assigned: a vector that already holds 10 bytes ends with 138. On
    // failure it is left unchanged.
    bytes.insert(bytes.end(), block, block + eeprom::kBlockSize);
    return true;
}

bool TavrinInterface::WriteBMuEeprom(const std::vector<std::uint8_t>& bytes)
{
    // A whole block is always copied, so a shorter vector is refused before anything is sent.
    // Bytes past the first 128 are ignored.
    if (bytes.size() < eeprom::kBlockSize)
        throw std::out_of_range("TavrinInterface::WriteBMuEeprom needs 128 bytes");
    EepromRequest request(kEepromBlock);
    request.SetSequence(NextSequence());
    PutGuard<eeprom::kGuard>(request, kGuardB);
    request.Set<eeprom::Operation>(eeprom::kWrite);
    std::copy_n(bytes.begin(), eeprom::kBlockSize, request.Area<eeprom::kInterfaceBlock, eeprom::kBlockSize>());
    EepromReply reply;
    // A refused write logs the extra line as well; a failed exchange logs only the first message.
    if (!ExchangeSucceeds(*this, reply, request, "\n TavrinInterface::WriteBMuEeprom",
                          "In TavrinInterface::WriteBMuEeprom error"))
        return false;
    LogMessage("In WriteBMUEeprom success ");
    LogMessage("\n TavrinInterface::WriteBMuEeprom - EEPROM updated sucessfully \n");
    return true;
}

bool TavrinInterface::ResetFactoryDefaultsUsers()
{
    ResetUsersRequest request(kResetUsers);
    request.SetSequence(NextSequence());
    // The eight confirmation bytes travel in the request beside the command. True is returned only
    // when the reply's status is zero.
    std::memcpy(request.Area<resetusers::kConfirmation, resetusers::kConfirmationSize>(), kResetConfirmation, 8);
    ResetUsersReply reply;
    if (!ExchangeSucceeds(*this, reply, request, "\n TavrinInterface::ResetFactoryDefaultsUsers"))
        return false;
    LogMessage("\n TavrinInterface::ResetFactoryDefaultsUsers - users reset to factory defaults \n");
    return true;
}

// --- I2C ---

namespace {

// Builds the packet for every I2C method here. The copy has no bound of its own, so `bytes` must
// hold at most i2c::kMaxData entries: I2cWriteReadByte checks this, and the other callers pass one
// byte or none.
I2cPacket I2cRequest(std::uint8_t bus, std::uint8_t device, const std::vector<std::uint8_t>& bytes, std::uint8_t reads,
                     std::uint16_t sequence)
{
    I2cPacket request(kI2c);
    request.SetSequence(sequence);
    PutGuard<i2c::kGuard>(request, kGuardA);
    request.Set<i2c::Address>(device);
    request.Set<i2c::Engine>(bus);
    request.Set<i2c::WriteCount>(static_cast<std::uint8_t>(bytes.size()));
    request.Set<i2c::ReadCount>(reads);
    std::copy(bytes.begin(), bytes.end(), request.Area<i2c::kData, i2c::kMaxData>());
    return request;
}

}  // namespace

bool TavrinInterface::isDsEepromInstall(std::uint8_t bus, std::uint8_t device)
{
    LogMessage("TavrinInterface::isDsEepromInstall - bus: %x, device: %x\n ", bus, device);
    // Nothing is written and nothing read, so the transaction only addresses the device; a zero
    // status is taken as its presence.
    I2cPacket request = I2cRequest(bus, device, {}, 0, NextSequence());
    I2cPacket reply;
    if (!ExchangeSucceeds(*this, reply, request, "\nTavrinInterface::isDsEepromInstall"))
        return false;
    LogMessage("\nTavrinInterface::isDsEepromInstall - Sucessfull \n");
    return true;
}

// Takes the device before the bus, the reverse of the other I2C methods. Both are plain bytes, so
// the compiler does not notice swapped arguments.
bool TavrinInterface::ReadI2cByte(std::uint8_t device, std::uint8_t bus, std::uint8_t reg, std::uint8_t& value)
{
    // One byte written, the register number, then one byte read back.
    I2cPacket request = I2cRequest(bus, device, {reg}, 1, NextSequence());
    I2cPacket reply;
    if (!ExchangeSucceeds(*this, reply, request, "\nTavrinInterface::ReadI2cByte"))
        return false;
    // The reply states how many bytes were read; `value` is set only when that is exactly one.
    if (reply.Get<i2c::ReadCount>() != 1) {
        LogMessage("\nTavrinInterface::ReadI2cByte - Bad return packet length = %x \n", reply.Get<i2c::ReadCount>());
        return false;
    }
    value = reply.data()[i2c::kData];
    return true;
}

bool TavrinInterface::I2cWriteReadByte(std::uint8_t bus, std::uint8_t device, const std::vector<std::uint8_t>& bytes,
                                       std::uint8_t& value)
{
    // Protects the copy in I2cRequest: 32 bytes still fit, 33 throw before anything is sent.
    if (bytes.size() > i2c::kMaxData)
        throw std::invalid_argument("an I2C transaction writes at most 32 bytes");
    LogMessage("i2c b %i a %i w ", bus, device);
    for (std::uint8_t byte : bytes)
        LogMessage("%02x ", byte);
    LogMessage("r 1");
    // This path uses sequence number 0, where the two methods above take a new one from
    // NextSequence.
    I2cPacket request = I2cRequest(bus, device, bytes, 1, 0);
    I2cPacket reply;
    // A failed exchange returns without a log line of its own, and `value` keeps what the caller
    // put there.
    if (SendKVAPPacket(reply, request) != 0)
        return false;
    if (reply.Get<Status>() != 0) {
        LogMessage("Error received in return packet: %i\n", reply.Get<Status>());
        return false;
    }
    if (reply.Get<i2c::ReadCount>() != 1) {
        LogMessage("Bad return packet length: %i\n", reply.Get<i2c::ReadCount>());
        return false;
    }
    value = reply.data()[i2c::kData];
    return true;
}

bool TavrinInterface::I2cSequence(std::uint8_t bus, std::uint8_t device, std::vector<std::uint8_t> bytes)
{
    // The transaction reads one byte even though the caller wants none, so success also requires
    // the device to return it.
    std::uint8_t dropped = 0;
    return I2cWriteReadByte(bus, device, bytes, dropped);
}

bool TavrinInterface::I2cSendB4(std::uint8_t bus, std::uint8_t device)
{
    return I2cSequence(bus, device, {0xB4});
}
bool TavrinInterface::I2cSendA5CC(std::uint8_t bus, std::uint8_t device)
{
    return I2cSequence(bus, device, {0xA5, 0xCC});
}
bool TavrinInterface::I2cSendA5F0(std::uint8_t bus, std::uint8_t device)
{
    return I2cSequence(bus, device, {0xA5, 0xF0});
}
bool TavrinInterface::I2cSendA5(std::uint8_t bus, std::uint8_t device, std::uint8_t byte)
{
    // The caller's byte follows the fixed 0xA5: passing 0xCC sends the same two bytes as
    // I2cSendA5CC.
    return I2cSequence(bus, device, {0xA5, byte});
}
bool TavrinInterface::I2cSend96(std::uint8_t bus, std::uint8_t device)
{
    return I2cSequence(bus, device, {0x96});
}

std::uint8_t TavrinInterface::I2cQueryE1E1(std::uint8_t bus, std::uint8_t device)
{
    std::uint8_t value = 0;
    // A failed transaction gives 0, and so does a device that answers 0; the result does not tell
    // them apart.
    return I2cWriteReadByte(bus, device, {0xE1, 0xE1}, value) ? value : 0;
}
