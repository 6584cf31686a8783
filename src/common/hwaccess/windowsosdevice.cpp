/*
 * Carries the program's request blocks to the health driver over one open device channel and
 * brings the answers back. A submit method typically checks the caller's block, packs its fields
 * into the driver's layout, sends that through HealthDeviceIoControl, and copies the reply into
 * the caller's memory or keeps it for the caller. HealthDeviceIoControl leaves its outcome in
 * lastError_, which the next request overwrites. SDR replies stay owned by the device object until
 * Close. The free functions at the end remember whether the device opens at all and use a
 * short-lived device object to look up a PCI slot.
 */
#include "common/hwaccess/windowsosdevice.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "common/foundation/debuglog.h"
#include "common/foundation/writablefile.h"

namespace {

constexpr std::size_t kReplySize = 1024;
using ReplyBlock = PackedBlock<kReplySize>;

// By the event-log request's operation: append, read, clear, rewrite.
const uint32_t kEventFunction[] = {HealthEventLogCall::kAppend, HealthEventLogCall::kRead, HealthEventLogCall::kClear,
                                   HealthEventLogCall::kRewrite};

// Keeps a block resident while the driver works on it; failing to is not fatal.
class ResidentBlock {
public:
    // locked_ remembers whether the lock was granted, so that the destructor unlocks only what
    // this object locked.
    ResidentBlock(void* p, std::size_t n) : p_(p), n_(n), locked_(::mlock(p, n) == 0) {}
    ~ResidentBlock()
    {
        if (locked_)
            ::munlock(p_, n_);
    }
    ResidentBlock(const ResidentBlock&) = delete;
    ResidentBlock& operator=(const ResidentBlock&) = delete;

private:
    void* p_;
    std::size_t n_;
    bool locked_;
};

void NoteOversizedVariable(const std::string& name, uint32_t actual, uint32_t requested)
{
    std::FILE* file = OpenStreamForWriting("EVactualsize.txt", true);
    if (file == nullptr)
        return;
    std::time_t now = std::time(nullptr);
    // Stays empty when the local time cannot be had. asctime_r ends its text with a newline of its
    // own.
    char when[64] = "";
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr)
        asctime_r(&local, when);
    std::fprintf(file, "EV name = %s  Actual Size = %u  Requested Size =%u  at : %s\n\n", name.c_str(), actual,
                 requested, when);
    std::fclose(file);
}

// The variable's name: the zero-terminated text of its 16-byte field.
std::string VariableName(const uint8_t* request)
{
    const char* name = reinterpret_cast<const char*>(request + EnvRequestHeader::kNameOffset);
    // A name that fills the whole field has no terminator, so the scan must stop at the field's
    // end.
    return std::string(name, strnlen(name, EnvRequestHeader::kNameSize));
}

}  // namespace

WindowsOsDevice::WindowsOsDevice()
{
    uint32_t error = 0;
    device_ = OpenDevice(kHealthDriverDevice, error);
    if (!device_)
        throw -1;
}

WindowsOsDevice::~WindowsOsDevice()
{
    // Virtual calls in a destructor do not reach a derived class, so an overriding Close is not
    // run from here; the qualified name makes that plain.
    WindowsOsDevice::Close();
}

void WindowsOsDevice::Close()
{
    device_.reset();
    sdrReplies_.clear();
}

bool WindowsOsDevice::HealthDeviceIoControl(uint32_t code, const void* input, uint32_t inputSize, void* output,
                                            uint32_t outputSize, uint32_t* bytesReturned)
{
    uint32_t returned = 0;
    // A success sets lastError_ to 0, so a caller that wants a failure's code must read it before
    // the next request. A closed device counts as EBADF.
    lastError_ = device_ ? device_->Control(code, input, inputSize, output, outputSize, returned) : EBADF;
    // Written on failure too; it is 0 when the device is closed.
    if (bytesReturned != nullptr)
        *bytesReturned = returned;
    if (lastError_ == 0)
        return true;
    LogMessage("WindowsOsDevice:: HealthDeviceIoControl IOCTL Error (%d)!\n", static_cast<int>(lastError_));
    return false;
}

bool WindowsOsDevice::ReadPhysical(const uint32_t* physicalAddress, void* destination, uint32_t length)
{
    HealthPhysicalAddress address;
    address.Set<HealthPhysicalAddress::Address>(*physicalAddress);
    // The reply goes straight into destination, which must have room for length bytes.
    return HealthDeviceIoControl(kHealthReadPhysicalCode, address.data(), address.size(), destination, length, nullptr);
}

bool WindowsOsDevice::WritePort(HealthPortRecord& record)
{
    // The record is both input and output, so the driver's answer replaces the request in the
    // caller's record.
    return HealthDeviceIoControl(kHealthWritePortCode, record.data(), record.size(), record.data(), record.size(),
                                 nullptr);
}

bool WindowsOsDevice::ReadPort(HealthPortRecord& record)
{
    return HealthDeviceIoControl(kHealthReadPortCode, record.data(), record.size(), record.data(), record.size(),
                                 nullptr);
}

void WindowsOsDevice::getWindowsHealthDriverVersion(uint16_t* major, uint16_t* minor, uint16_t* build)
{
    HealthVersionBlock reply;
    // On failure the three outputs keep whatever the caller put there, and only LastError() tells
    // that nothing was read.
    if (!HealthDeviceIoControl(kHealthVersionCode, nullptr, 0, reply.data(), reply.size(), nullptr)) {
        LogMessage("Health driver Vesion query failed(%d)!\n", static_cast<int>(lastError_));
        return;
    }
    *major = reply.Get<HealthVersionBlock::Major>();
    *minor = reply.Get<HealthVersionBlock::Minor>();
    *build = reply.Get<HealthVersionBlock::Build>();
    LogMessage("Inside getWindowsHealthDriverVersion:: Health driver version %d.%d.%d\n", *major, *minor, *build);
}

bool WindowsOsDevice::submitXevRequest(EventLogRequest& r)
{
    uint32_t operation = r.Get<EventLogRequest::Operation>();
    // Keeps the index within the four entries of kEventFunction.
    if (operation > 3)
        return false;
    // One size serves for both copies of the data area, in and out, so the two layouts must agree
    // on it.
    static_assert(EventLogRequest::kDataSize == HealthEventLogCall::kDataSize);
    HealthEventLogCall input, output;
    input.Set<HealthEventLogCall::Function>(kEventFunction[operation]);
    input.Set<HealthEventLogCall::Length>(r.Get<EventLogRequest::FirstData>());
    input.Set<HealthEventLogCall::Argument>(r.Get<EventLogRequest::Argument>());
    uint8_t* data = r.Area<EventLogRequest::kDataOffset, EventLogRequest::kDataSize>();
    std::memcpy(input.Data(), data, HealthEventLogCall::kDataSize);
    bool ok;
    {
        // Memory locks work on whole pages and do not nest: if the blocks share a page, the first
        // unlock releases it for both. The inner scope therefore ends both only after the control
        // request has returned.
        ResidentBlock keepIn(input.data(), input.size()), keepOut(output.data(), output.size());
        ok = HealthDeviceIoControl(kHealthEventLogCode, input.data(), input.size(), output.data(), output.size(),
                                   nullptr);
    }
    // Done whatever the outcome, so a failed request also replaces the caller's data.
    std::memcpy(data, output.Data(), HealthEventLogCall::kDataSize);
    // An accepted control request is not enough: the driver's own status and result inside the
    // reply must also report success.
    return ok && output.Get<HealthEventLogCall::Status>() != HealthEventLogCall::kFailed &&
           output.Get<HealthEventLogCall::Result>() != 0;
}

// Serves two kinds of table. An ordinary table's reply is copied, without its header, into the
// caller's buffer. The LED/SPD table sends a separate command block instead, needs no buffer, and
// answers through the request's Index field.
bool WindowsOsDevice::submitDtRequest(HealthRequest& r)
{
    uint32_t type = r.Get<HealthRequest::Type>(), length = r.Get<HealthRequest::Length>();
    uint32_t argument1 = r.Get<HealthRequest::Index>();
    HealthTableRequest input;
    ReplyBlock output;
    LedSpdCommand command;
    input.Set<HealthTableRequest::Type>(static_cast<uint16_t>(type));
    input.Set<HealthTableRequest::Length>(static_cast<uint16_t>(length));
    input.Set<HealthTableRequest::Index>(static_cast<uint8_t>(argument1));
    input.Set<HealthTableRequest::SubIndex>(static_cast<uint8_t>(r.Get<HealthRequest::SubIndex>()));
    // Compares the 16-bit value that is sent to the driver, not the caller's full 32-bit type.
    bool ledSpd = static_cast<uint16_t>(type) == kLedSpdTable;
    if (ledSpd) {
        // For this table a length of 0 asks for a read; any other length is a write, and its low
        // byte is part of what is sent.
        bool read = length == 0;
        command.Set<LedSpdCommand::Operation>(read ? LedSpdCommand::kRead : LedSpdCommand::kWrite);
        command.Set<LedSpdCommand::First>(static_cast<uint16_t>(argument1));
        // For a write with length 0x12 and argument1 0x00340056, First is 0x0056 and Second is
        // 0x1200 + 0x34 = 0x1234. A read with the same argument1 sends 0x0034 as Second.
        command.Set<LedSpdCommand::Second>(
            static_cast<uint16_t>(read ? argument1 >> 16 : ((length & 0xFF) << 8) + (argument1 >> 16)));
        input.Set<HealthTableRequest::Length>(static_cast<uint16_t>(command.size()));
        // Only the address of the command is sent, so command must outlive the control request; it
        // is declared at function level for that.
        input.Set<HealthTableRequest::Command>(reinterpret_cast<uintptr_t>(command.data()));
    } else if (r.BufferPointer() == nullptr || length > output.size() - kHealthReplyHeader) {
        return false;  // nowhere to put the reply, or more than it can hold
    }
    bool ok =
        HealthDeviceIoControl(kHealthDataTableCode, input.data(), input.size(), output.data(), output.size(), nullptr);
    if (ledSpd) {
        // Index is overwritten even when the request failed. A nonzero status turns an accepted
        // request into a failure, and the code logged below is then 0.
        r.Set<HealthRequest::Index>(output.Get<LedSpdReply::Value>());
        if (output.Get<LedSpdReply::Status>() != 0)
            ok = false;
    } else if (ok) {
        std::memcpy(r.BufferPointer(), output.data() + kHealthReplyHeader, length);
    }
    if (!ok)
        LogMessage("DT_IOCTL Error (%d)!\n", static_cast<int>(lastError_));
    return ok;
}

bool WindowsOsDevice::submitEvRequest(uint8_t* request, std::size_t size, uint32_t* actualSize)
{
    // The header copy takes kSize bytes whatever the caller passed, so a shorter request must stop
    // here.
    if (size < EnvRequestHeader::kSize)
        return false;
    PackedBlock<EnvRequestHeader::kSize> header;
    std::memcpy(header.data(), request, header.size());
    // The request holds the address of the caller's counter, not the counter itself, so it must be
    // valid in this process. The counter gives the wanted size on entry; a successful read
    // replaces it with the number of bytes copied.
    auto* requestedSize =
        reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(header.Get<EnvRequestHeader::SizeAddress>()));
    if (requestedSize == nullptr) {
        LogMessage("BufferSize pointer is NULL, return a false status \n");
        return false;
    }
    LogMessage("requestedsize=%d\n", static_cast<int>(*requestedSize));
    switch (header.Get<EnvRequestHeader::Operation>()) {
    case 1:
        return ReadEnvironmentVariable(request, size, requestedSize, actualSize);
    case 2:
        return WriteEnvironmentVariable(request, size, requestedSize);
    default:
        return false;
    }
}

bool WindowsOsDevice::ReadEnvironmentVariable(uint8_t* request, std::size_t size, uint32_t* requestedSize,
                                              uint32_t* actualSize)
{
    if (actualSize == nullptr) {
        LogMessage("actualSize is NULL, return a false status \n");
        return false;
    }
    std::string name = VariableName(request);
    HealthRomReadReply reply;
    // The driver is sent the name with its terminator, hence the extra byte.
    if (!HealthDeviceIoControl(kHealthEnvReadCode, name.c_str(), static_cast<uint32_t>(name.size() + 1), reply.data(),
                               reply.size(), nullptr)) {
        LogMessage("WindowsOsDevice:: submitEvRequest IOCTL Error (%d)!\n", static_cast<int>(lastError_));
        return false;
    }
    uint32_t dataLength = reply.Get<HealthRomReadReply::DataLength>();
    LogMessage("IOCTL call is successful \n");
    LogMessage("OutputBuffer->ulDataLen = %d\n", static_cast<int>(dataLength));
    // Taken before *actualSize is written, so the comparison below still uses the wanted size if
    // both pointers name the same counter.
    uint32_t requested = *requestedSize;
    *actualSize = dataLength;
    LogMessage("*actualSize = %d, requestedsize=%d\n", static_cast<int>(dataLength), static_cast<int>(requested));
    if (dataLength > requested)
        NoteOversizedVariable(name, dataLength, requested);
    // Never more than the reply holds or the request's value area can take.
    std::size_t room = size - EnvRequestHeader::kDataOffset;
    // A 300-byte variable, asked for with 256 and with 200 bytes of room, yields at most 200
    // bytes. The call still succeeds, so a caller detects the cut by finding *actualSize larger
    // than *requestedSize.
    auto copied =
        static_cast<uint32_t>(std::min<std::size_t>({dataLength, requested, HealthRomReadReply::kMaxData, room}));
    std::memcpy(request + EnvRequestHeader::kDataOffset, reply.Data(), copied);
    *requestedSize = copied;
    return true;
}

bool WindowsOsDevice::WriteEnvironmentVariable(uint8_t* request, std::size_t size, uint32_t* requestedSize)
{
    uint32_t length = *requestedSize;
    // Unlike a read, a write is never shortened: a value that does not fit is refused before
    // anything is sent.
    if (length > HealthRomWriteBlock::kMaxData || length > size - EnvRequestHeader::kDataOffset)
        return false;
    std::string name = VariableName(request);
    HealthRomWriteBlock block;
    ReplyBlock reply;
    block.Set<HealthRomWriteBlock::DataLength>(length);
    // Stops one byte short of the field, so a long name is cut and never reaches the field's last
    // byte.
    std::memcpy(block.Name(), name.c_str(), std::min(name.size(), HealthRomWriteBlock::kNameSize - 1));
    std::memcpy(block.Value(), request + EnvRequestHeader::kDataOffset, length);
    // Sends only the part of the block that SentSize gives for this length. The reply is not
    // examined; success means the control request was accepted.
    if (!HealthDeviceIoControl(kHealthEnvWriteCode, block.data(), HealthRomWriteBlock::SentSize(length), reply.data(),
                               reply.size(), nullptr)) {
        LogMessage("WindowsOsDevice:: submitEvRequest IOCTL Error (%d)!\n", static_cast<int>(lastError_));
        return false;
    }
    return true;
}

bool WindowsOsDevice::submitRequestKind3(HealthRequest&)
{
    // Refused without reaching the driver, so lastError_ keeps its earlier value.
    return false;
}

bool WindowsOsDevice::submitRequestKind4(HealthRequest& r)
{
    uint32_t operation = r.Get<HealthRequest::Type>();
    if (operation > 1)
        return false;
    // Operation 0 sends control byte 2 and operation 1 sends 1. The driver's reply byte is
    // dropped.
    uint8_t control = operation == 0 ? 2 : 1, reply = 0;
    return HealthDeviceIoControl(kHealthControlByteCode, &control, 1, &reply, 1, nullptr);
}

// The caller's block holds the table request followed directly by room for the reply, which the
// driver fills in place.
bool WindowsOsDevice::submitDataTableIoctl(uint8_t* block, std::size_t size)
{
    uint16_t asked = 0;
    if (size < HealthTableRequest::kSize || !LoadField<HealthTableRequest::Length>(block, size, asked))
        return false;
    auto replyLength = static_cast<uint32_t>(asked + kHealthReplyHeader);
    // The size check above keeps this subtraction from wrapping. A request for 100 bytes needs
    // room for 100 plus the reply header after the request.
    if (replyLength > size - HealthTableRequest::kSize)
        return false;
    return HealthDeviceIoControl(kHealthDataTableCode, block, HealthTableRequest::kSize,
                                 block + HealthTableRequest::kSize, replyLength, nullptr);
}

// Sends a threshold record and succeeds only if the driver's reply shows the same limit and valid
// flag that were sent.
bool WindowsOsDevice::submitTs(HealthRequest& r)
{
    using Record = HealthThresholdRecord;
    uint32_t length = r.Get<HealthRequest::Length>();
    uint8_t* record = r.BufferPointer();
    // The limit and its valid flag must be inside the record.
    uint8_t sensor = 0, limit = 0, valid = 0;
    if (length > Record::kSize || !LoadField<Record::Sensor>(record, length, sensor) ||
        !LoadField<Record::Limit>(record, length, limit) || !LoadField<Record::Valid>(record, length, valid))
        return false;
    LogMessage("high limit for sensor %d in submitTs = %dd valid = %x\n", sensor, limit, valid);
    ReplyBlock reply;
    bool ok = HealthDeviceIoControl(kHealthThresholdCode, record, length, reply.data(), reply.size(), nullptr);
    LogMessage("high temp sensor %x out submitTs = %dd valid = %x\n", reply.Get<thresholdreply::Sensor>(),
               reply.Get<thresholdreply::Limit>(), reply.Get<thresholdreply::Valid>());
    if (!ok) {
        LogMessage("DT_IOCTL Error for temp_tool (%d)!\n", static_cast<int>(lastError_));
        return false;
    }
    // Overwrites the sent record, even when the comparison below fails; that comparison therefore
    // uses the values loaded beforehand.
    std::memcpy(record, reply.data() + kHealthReplyHeader, length);
    return reply.Get<thresholdreply::Limit>() == limit && reply.Get<thresholdreply::Valid>() == valid;
}

// The reply lives on the heap, so the pointer stored in the request stays good while sdrReplies_
// grows. Each success keeps another reply until Close; a failure leaves the request untouched.
bool WindowsOsDevice::SdrRequest(HealthRequest& r, const void* input, uint32_t inputSize, uint32_t code)
{
    auto reply = std::make_unique<std::array<uint8_t, kReplySize>>();
    reply->fill(0);
    uint32_t returned = 0;
    if (!HealthDeviceIoControl(code, input, inputSize, reply->data(), kReplySize, &returned)) {
        LogMessage("DT_IOCTL Error for temp_tool (%d)!\n", static_cast<int>(lastError_));
        return false;
    }
    r.SetBufferPointer(reply->data());
    r.Set<HealthRequest::Length>(returned);
    sdrReplies_.push_back(std::move(reply));
    return true;
}

bool WindowsOsDevice::submitSdrInfoRequest(HealthRequest& r)
{
    uint8_t zeros[kReplySize] = {};
    return SdrRequest(r, zeros, sizeof zeros, kHealthSdrInfoCode);
}

bool WindowsOsDevice::submitSdrExtensionRequest(HealthRequest& r)
{
    // The request's buffer is the input here, and success points the request at the reply instead,
    // so the caller must keep its own pointer to the input.
    return SdrRequest(r, r.BufferPointer(), r.Get<HealthRequest::Length>(), kHealthSdrExtensionCode);
}

namespace {

// 0 undecided, 1 absent, 2 present.
std::atomic<int> g_healthDriverPresence{0};

}  // namespace

bool dvmIsHealthDriverPresent()
{
    int presence = g_healthDriverPresence.load();
    if (presence == 0) {
        uint32_t error = 0;
        // The channel opened here is released at once; only the outcome is kept. Absence is
        // remembered too, so a driver that appears later goes unnoticed until a reset. Threads
        // arriving together may each try the device.
        presence = OpenDevice(kHealthDriverDevice, error) != nullptr ? 2 : 1;
        g_healthDriverPresence.store(presence);
    }
    return presence == 2;
}

void ResetHealthDriverPresence()
{
    g_healthDriverPresence.store(0);
}

uint8_t dvmGetPciSlotNumber(uint8_t bus, uint8_t device, uint8_t function)
{
    if (!dvmIsHealthDriverPresent())
        return 0;
    // The remembered presence may be out of date; if the device no longer opens, the constructor's
    // -1 passes to the caller.
    WindowsOsDevice health;
    HealthSlotBlock block;
    block.Set<HealthSlotBlock::Bus>(bus);
    // Packs five bits of device above three bits of function: device 3, function 2 gives 3 * 8 + 2
    // = 26.
    block.Set<HealthSlotBlock::DeviceFunction>(static_cast<uint8_t>((device & 0x1F) * 8 + (function & 7)));
    if (!health.HealthDeviceIoControl(kHealthSlotNumberCode, block.data(), block.size(), block.data(), block.size(),
                                      nullptr))
        return 255;
    uint8_t slot = block.Get<HealthSlotBlock::Slot>();
    return slot == HealthSlotBlock::kNoSlot ? 0 : slot;
}
