// The management-processor controller: its set-up from a description, the I/O base
// from the PCI summary, bus selection, persistence and its registration.
#include "common/management/tavrincontroller.h"

#include <cstdio>
#include <stdexcept>

#include "common/foundation/classregistry.h"
#include "common/foundation/debuglog.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/ptstream.h"
#include "common/foundation/streamfield.h"
#include "common/foundation/textutil.h"
#include "common/foundation/xmlobject.h"
#include "common/hwaccess/makerids.h"
#include "common/hwaccess/portio.h"
#include "common/hwaccess/siblinglibrary.h"

namespace {

// Sets a controller up from its XML description, finds the processor's I/O base and switches I2C
// buses through a port register. The description constructor fills the per-bus bit patterns and
// the mask of bits to keep, GetIOBaseAddress supplies the port base, and SetI2CBus combines them
// in a read-modify-write. The byte-level overrides pass straight on to the I2C methods. Copying
// and streaming carry settings and buffers, but neither the channel handles nor the pointers into
// the buffers, which belong to one object alone.
constexpr const char* kMissing = "n/a";
constexpr std::uint8_t kScanChainMethod = 1, kGpioMethod = 2, kNoMethod = 3;

// The first `digits` characters, most significant first; missing ones count as 0.
std::uint32_t ReadHex(std::string text, std::size_t digits)
{
    // Padding goes on the right and longer text is cut: with two digits "5" reads as 0x50 and
    // "1A2B" as 0x1A. A "0x" prefix would use up digits, so the text must come without one.
    text.resize(digits, '0');
    return static_cast<std::uint32_t>(HexToNumber(text));
}

// Unlike ReadHex this does not pad, so "5" is 5, and an "0x" prefix is accepted. Text without a
// hexadecimal number gives 0, which GetIOBaseAddress then takes for function 0.
std::uint32_t ScanHex(const std::string& text)
{
    unsigned value = 0;
    return std::sscanf(text.c_str(), "%x", &value) == 1 ? value : 0;
}

// The streamed form of a fixed buffer: its size, then its bytes; a stream that claims
// another size than the buffer's is refused.
template <std::size_t N>
void SerializeBuffer(ptstream& stream, bool storing, std::array<std::uint8_t, N>& buffer)
{
    if (storing) {
        optstream& out = stream.AsWriter();
        out << static_cast<std::uint64_t>(N);
        for (std::uint8_t byte : buffer)
            out << byte;
        return;
    }
    iptstream& in = stream.AsReader();
    std::uint64_t count = 0;
    in >> count;
    // The size is checked before the first byte is read, so a refused stream leaves this buffer as
    // it was; fields that Serialize read earlier keep their new values.
    if (count != N)
        throw std::runtime_error("Corrupt object stream: a controller buffer of " + std::to_string(count) +
                                 " bytes where " + std::to_string(N) + " belong");
    for (std::uint8_t& byte : buffer)
        in >> byte;
}

}  // namespace

TavrinController::TavrinController()
    : requestPointer_(request_.data()), replyPointer_(reply_.data()), replyPointerSize_(reply_.size())
{}

// Once the delegated constructor has finished, the object counts as constructed, so if
// GetIOBaseAddress throws here the destructor still runs and finds null channel handles.
TavrinController::TavrinController(const XmlObject& description) : TavrinController()
{
    pciid_ = description.GetAttribute("pciid", kMissing);
    bus_ = HexToNibble(description.GetAttribute("bus", kMissing));
    const std::string method = description.GetAttribute("method", kMissing);
    // A missing or unknown method ends as kNoMethod. Only the scan-chain code makes SetI2CBus
    // touch a port.
    method_ = CompareNoCase(method, "SCAN CHAIN") == 0 ? kScanChainMethod
              : CompareNoCase(method, "GPIO") == 0     ? kGpioMethod
                                                       : kNoMethod;
    register_ = HexToByte(description.GetAttribute("register", kMissing));
    std::uint8_t selected = 0;
    for (std::size_t bus = 0; bus < busBits_.size(); ++bus) {
        const std::string bits = description.GetAttribute("bus" + std::to_string(bus), kMissing);
        if (bits == kMissing)
            continue;
        busBits_[bus] = HexToByte(bits);
        selected = static_cast<std::uint8_t>(selected | busBits_[bus]);
    }
    // The mask keeps the register bits that no bus uses. With bus0 "01" and bus1 "06", selected is
    // 0x07 and the mask 0xF8; a bus without an attribute adds nothing.
    keepMask_ = static_cast<std::uint8_t>(~selected);
    slave_ = CompareNoCase(description.GetAttribute("slave", kMissing), "no") == 0;
    isolate_ = CompareNoCase(description.GetAttribute("isolate", kMissing), "no") == 0;
    GetIOBaseAddress();
}

TavrinController::TavrinController(const TavrinController& other)
    : I2CController(other), requestPointer_(request_.data()), replyPointer_(reply_.data()),
      replyPointerSize_(reply_.size())
{
    CopyMembers(other);
}

TavrinController& TavrinController::operator=(const TavrinController& other)
{
    if (this != &other) {
        // Both channels are closed while their handles are still this object's own. A refused
        // diagnosis close throws before any member is copied.
        Close();
        PowerSupplyDiagnosisChannelClose();
        CopyMembers(other);
    }
    return *this;
}

TavrinController::~TavrinController()
{
    Close();
    // A destructor reports nothing: a refused close is only logged by the close itself.
    try {
        PowerSupplyDiagnosisChannelClose();
    } catch (const std::exception&) {
    }
}

// A new data member has to be added here, or copies lose it. The handles and buffer pointers stay
// out: with them, two objects would close the same channel or work in each other's buffers.
void TavrinController::CopyMembers(const TavrinController& other)
{
    reserved_ = other.reserved_;
    request_ = other.request_;
    reply_ = other.reply_;
    spare_ = other.spare_;
    channelWord_ = other.channelWord_;
    pciid_ = other.pciid_;
    secondText_ = other.secondText_;
    ioBase_ = other.ioBase_;
    register_ = other.register_;
    bus_ = other.bus_;
    busBits_ = other.busBits_;
    slave_ = other.slave_;
    isolate_ = other.isolate_;
    method_ = other.method_;
    keepMask_ = other.keepMask_;
    work_ = other.work_;
}

std::uint8_t TavrinController::ReadByte(std::uint8_t bus, std::uint8_t device, std::uint8_t reg)
{
    return I2CReadByte(bus, device, reg);
}

void TavrinController::WriteByte(std::uint8_t bus, std::uint8_t device, std::uint8_t value, std::uint8_t reg)
{
    // The two methods take value and register in opposite order, and as both are bytes the
    // compiler would not notice a swap.
    I2CWriteByte(bus, device, reg, value);
}

bool TavrinController::IsDeviceInstalled(std::uint8_t bus, std::uint8_t device)
{
    return isEepromInstall(bus, device);
}

std::uint8_t TavrinController::HexToNibble(const std::string& text)
{
    return static_cast<std::uint8_t>(ReadHex(text, 1));
}
std::uint8_t TavrinController::HexToByte(const std::string& text)
{
    return static_cast<std::uint8_t>(ReadHex(text, 2));
}
std::uint16_t TavrinController::HexToWord(const std::string& text)
{
    return static_cast<std::uint16_t>(ReadHex(text, 4));
}
std::uint32_t TavrinController::HexToDword(const std::string& text)
{
    return ReadHex(text, 8);
}

void TavrinController::GetIOBaseAddress()
{
    const XmlObject summary(dvmGetPCISummary());
    for (auto child = summary.ChildrenBegin(); child != summary.ChildrenEnd(); ++child) {
        const XmlObject& function = *child;
        const std::uint32_t vendor = ScanHex(function.GetProperty("vendorID"));
        const std::uint32_t device = ScanHex(function.GetProperty("deviceID"));
        if (ScanHex(function.GetProperty("function")) != 0)
            continue;
        if (vendor == static_cast<std::uint32_t>(kFormerBrandPciVendorId) && device == 0xB203)
            LogMessage("In TavrinController::GetIOBaseAddress, found bMU 2 device\n");
        else if (vendor == static_cast<std::uint32_t>(kMakerPciVendorId) && device == 0x3306)
            LogMessage("In TavrinController::GetIOBaseAddress, found bMU 3 device\n");
        else
            continue;
        // Only an I/O BAR (bit 0 set) names ports; a memory BAR's address is not one.
        const std::uint32_t bar0 = HexToDword(function.GetProperty("BAR0"));
        const char* used = "BAR0";
        // A BAR0 of "0000E001" has bit 0 set and gives 0xE000; "FEB00000" is a memory BAR and
        // gives 0, which leads to the ioPortBaseAddress0 property below. The search ends at the
        // first matching device even if both give 0.
        ioBase_ = (bar0 & 1u) != 0 ? static_cast<std::uint16_t>(bar0 & 0xFFFCu) : 0;
        if (ioBase_ == 0) {
            used = "ioPortBaseAddress0";
            ioBase_ = static_cast<std::uint16_t>(HexToWord(function.GetProperty(used)) & 0xFFFEu);
        }
        LogMessage("%s = %x\n", used, ioBase_);
        return;
    }
    // ioBase_ keeps its earlier value here, 0 in a new object, and scan-chain bus selection then
    // throws.
    LogMessage("Tavrin controller not found\n");
}

void TavrinController::SetI2CBus(std::uint8_t bus)
{
    if (method_ != kScanChainMethod)
        return;
    if (ioBase_ == 0) {
        FailControllerOperation("KVAP Command Failed", "No I/O base for the management processor's bus selection");
    }
    const auto port = static_cast<std::uint16_t>(ioBase_ + register_);
    // A bus number of 8 or more selects no bits, so the write below clears the selection bits and
    // leaves the others.
    const std::uint8_t bits = bus < 8 ? busBits_[bus] : 0;
    // With mask 0xF8 and bus bits 0x06, a register holding 0xA3 becomes 0xA0 | 0x06 = 0xA6.
    const auto value = static_cast<std::uint8_t>((IoportInBYTE(port) & keepMask_) | bits);
    IoportOutBYTE(port, value);
}

std::string TavrinController::GetI2CStatusText(const std::uint8_t* reply)
{
    return kvap::I2cStatusText(LoadLittleEndian<std::uint32_t>(reply + kvap::Status::offset));
}

// One sequence of calls serves both storing and loading, so the order of the fields is the stream
// format: moving or inserting one makes streams stored earlier unreadable.
void TavrinController::Serialize(ptstream& stream, bool storing, std::uint32_t version)
{
    I2CController::Serialize(stream, storing, version);
    StreamField(stream, storing, reserved_);
    SerializeBuffer(stream, storing, request_);
    SerializeBuffer(stream, storing, reply_);
    SerializeBuffer(stream, storing, spare_);
    StreamField(stream, storing, channelWord_);
    StreamField(stream, storing, pciid_);
    StreamField(stream, storing, secondText_);
    StreamField(stream, storing, ioBase_);
    StreamField(stream, storing, register_);
    StreamField(stream, storing, bus_);
    for (std::uint8_t& bits : busBits_)
        StreamField(stream, storing, bits);
    StreamField(stream, storing, slave_);
    StreamField(stream, storing, isolate_);
    StreamField(stream, storing, method_);
    StreamField(stream, storing, keepMask_);
    for (auto& buffer : work_)
        SerializeBuffer(stream, storing, buffer);
}

void TavrinController::CopyFrom(const Persistent& other)
{
    CopyFromSameClass(*this, other);
}

PCITEST_REGISTER_CLASS(TavrinController)

void FailControllerOperation(const std::string& caption, const std::string& text)
{
    PmrError error(caption, text, "");
    error.ApplyErrorCatalog("ENUMERATE", "DummyTest");
    throw error;
}
