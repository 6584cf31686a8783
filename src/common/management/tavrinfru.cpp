// FRU EEPROM images read over the diagnosis channel and handed to the FRU parser, and
// the FRU values of a slot's mezzanine devices.
#include <algorithm>
#include <array>
#include <cstdio>

#include "common/foundation/debuglog.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/xmlobject.h"
#include "common/management/diagnosisscope.h"
#include "common/management/fruparser.h"
#include "common/management/tavrincontroller.h"
#include "common/platform/windowsnamedsemaphore.h"
#include "common/system/sysconf.h"

namespace {

constexpr std::size_t kChunk = 30;
constexpr std::uint32_t kLostArbitration = 104, kNoAcknowledge = 105;

// The EEPROM offset as the device expects its two address bytes.
std::array<std::uint8_t, 2> OffsetBytes(std::size_t offset, bool lowByteFirst)
{
    const auto high = static_cast<std::uint8_t>(offset >> 8), low = static_cast<std::uint8_t>(offset);
    return lowByteFirst ? std::array<std::uint8_t, 2>{low, high} : std::array<std::uint8_t, 2>{high, low};
}

}  // namespace

std::string TavrinController::GetFruData(std::uint8_t bus, std::uint8_t device, bool lowByteFirst,
                                         const std::string& name, unsigned sectionSelector)
{
    LogMessage("\n In TavrinController::GetFruData\n");
    JexaFruParser parser;
    parser.SetName(name);
    parser.SetBus(bus);
    parser.SetDeviceAddress(device);
    std::array<std::uint8_t, JexaFruParser::kMaxImageSize> image{};
    WindowsNamedSemaphore hold("bmu_worp_semaphore", 300, true);
    DiagnosisScope channel(*this);
    auto offset = OffsetBytes(0, lowByteFirst);
    // The transaction's status names a missing device; an exchange that fails itself leaves it 0.
    std::uint32_t status = 0;
    try {
        status = DiagnosisTransfer(bus, device, image.data(), offset.data(), 8, 2);
        if (status != 0 && status != 100)
            FailDiagnosisTransfer(status);
    } catch (const PmrError&) {
        LogMessage("Failed to read Fru Header DATA on I2C Controller\n");
        if (status != kLostArbitration && status != kNoAcknowledge)
            throw;
        channel.Close();
        return "";
    }
    // The header is judged by a parser of its own: the status its checks leave (no area
    // at all is one) must not stand in the description of an image that parses well.
    JexaFruParser probe;
    int kind = 0;
    const fru::Bytes header(image.data(), JexaFruParser::kHeaderSize);
    const std::size_t last = probe.FindLastArea(header, kind);
    // Only the bytes read go to the parser: the header alone when nothing more is read.
    std::size_t end = JexaFruParser::kHeaderSize;
    if (last != 0 && probe.CheckHeader(header)) {
        const bool multiRecord = kind == JexaFruParser::kMultiRecord;
        const std::size_t headerSize = multiRecord ? 5 : 2;
        end = std::min(last + headerSize, image.size());
        try {
            for (std::size_t p = JexaFruParser::kHeaderSize; p < end;) {
                const std::size_t chunk = std::min(end - p, kChunk);
                offset = OffsetBytes(p, lowByteFirst);
                PowerSupplyDiagnosisWriteRead(bus, device, image.data() + p, offset.data(),
                                              static_cast<std::uint8_t>(chunk), 2);
                p += chunk;
                if (p != end)
                    continue;
                const std::size_t length = multiRecord ? image[p - 3] : image[p - 1] * 8u;
                if (length > 0 && length < 250 && p + length < image.size())
                    end = std::min(end + length + headerSize, image.size());
            }
        } catch (const std::exception&) {
            LogMessage("Failed to read rest of Fru DATA on I2C Controller\n");
            throw;
        }
    }
    XmlObject result;
    parser.Parse(result, fru::Bytes(image.data(), end), sectionSelector, true);
    const std::string text = result.ToString();
    LogMessage("Fru Data: \n %s \n", text.c_str());
    channel.Close();
    return text;
}

std::string TavrinController::GetMultiRecordFruData(std::uint8_t bus, std::uint8_t device, bool lowByteFirst,
                                                    const std::string& name)
{
    return GetFruData(bus, device, lowByteFirst, name, 5);
}

void TavrinController::GetMezzanineFruValues(std::uint8_t slot, std::vector<std::string>& values)
{
    char line[64];
    std::snprintf(line, sizeof line, "MEZZ FRU entry for slot Number = %d\n", slot);
    std::vector<MezzanineDevice> devices;
    if (!dvmGetMezzanineSlotDevices(slot, devices) || devices.empty())
        throw PmrError("Invalid or missing sysconf entry for ", line, "");
    for (const MezzanineDevice& mezzanine : devices) {
        LogMessage("The i2c bus = %x i2c dev = %x\n", mezzanine.bus, mezzanine.device);
        const std::string text =
            GetMultiRecordFruData(mezzanine.bus, mezzanine.device, mezzanine.config != 0, mezzanine.name);
        const XmlObject fru = text.empty() ? XmlObject() : XmlObject(text);
        for (auto child = fru.ChildrenBegin(); child != fru.ChildrenEnd(); ++child)
            if (child->GetName() == "property")
                values.push_back(child->GetAttribute("value"));
    }
}
