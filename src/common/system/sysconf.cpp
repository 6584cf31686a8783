/*
 * Answers questions about the machine from the sysconf XML file. The file is loaded, the SYSTEM
 * element whose key matches the machine is picked, and APPARATUS elements are looked up inside it.
 * The functions ending in "In" work on an element handed to them, while most of the others fetch
 * the machine's entry and pass it on. Nothing is cached here, so each such call loads the file
 * again. A missing file or entry becomes an empty object, in which lookups find nothing and the
 * callers fall back to their defaults.
 */
#include "common/system/sysconf.h"

#include <cstdlib>
#include <exception>

#include "common/foundation/debuglog.h"
#include "common/foundation/fileexists.h"
#include "common/foundation/numparse.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/textutil.h"
#include "common/foundation/xmlquery.h"
#include "common/hwaccess/siblinglibrary.h"
#include "common/system/systemidentity.h"

namespace {

constexpr const char* kPlainFile = "sysconf.xml";
constexpr const char* kScrambledFile = "sysconf.dat";

// Returns an object by value instead of the pointer, because the pointer leads into parent, and
// callers pass temporary documents that are gone once the call is over.
XmlObject FirstOrEmpty(const XmlObject& parent, const std::string& path)
{
    const XmlObject* found = parent.SelectFirst(path);
    return found != nullptr ? *found : XmlObject();
}

// Names come from callers: quoted, so that they cannot change what the query selects.
// A name that cannot be quoted (it holds ']') names no apparatus.
const XmlObject* FindApparatus(const XmlObject& entry, const std::string& name)
{
    if (name.find(']') != std::string::npos)
        return nullptr;
    return entry.SelectFirst("APPARATUS[@name=" + QuoteQueryValue(name) + "]");
}

std::string MezzaninePath(std::uint8_t slot)
{
    // Slot 2 gives APPARATUS[@type='MEZZ' @slotNumber='2']; the slot number is written in decimal.
    return FormatString("APPARATUS[@type='%s' @slotNumber='%d']", "MEZZ", slot);
}

// Reads the attribute as hexadecimal even without a prefix: "10" gives 16. A missing or empty
// attribute gives 0, which the caller cannot tell from a written zero.
std::uint8_t HexByteAttribute(const XmlObject& element, const char* name)
{
    const std::string text = element.GetAttribute(name, "");
    return text.empty() ? 0 : static_cast<std::uint8_t>(parselong(text, 16));
}

}  // namespace

// The plain file wins when both exist, and the other is then not opened. With neither, the result
// is an empty object and not an error.
XmlObject GetSysconf()
{
    XmlObject sysconf;
    if (fileExists(kPlainFile))
        sysconf.Load(kPlainFile);
    else if (fileExists(kScrambledFile))
        sysconf.Load(kScrambledFile, true);
    return sysconf;
}

XmlObject SystemEntry(const XmlObject& sysconf, const std::string& key)
{
    return FirstOrEmpty(sysconf, "SYSTEM[@key=" + QuoteQueryValue(key) + "]");
}

// Failures end here: they are logged and answered with an empty object, so callers cannot tell a
// failure from a machine without an entry. An empty id returns before the file is touched.
XmlObject GetUnprobedDeviceXml()
{
    try {
        const std::string key = Trim(dvmGetMachineOrProductId());
        if (key.empty())
            return XmlObject();
        LogMessage("GetUnprobedDeviceXml: system id=%s\n", key.c_str());
        return SystemEntry(GetSysconf(), key);
    } catch (const std::exception& e) {
        LogMessage("Exception in GetUnprobedDeviceXml(): %s\n", e.what());
    } catch (...) {
        LogMessage("Unknown Exception in GetUnprobedDeviceXml()\n");
    }
    return XmlObject();
}

// The fallback entry is stored under the literal key "0000". Unlike the machine's own lookup,
// nothing is caught here, so an exception while loading reaches the caller.
XmlObject GetDefaultUnprobedDeviceXml()
{
    return SystemEntry(GetSysconf(), "0000");
}

std::string GetUnprobedDeviceXmlString()
{
    return GetUnprobedDeviceXml().ToString();
}

std::string GetDefaultUnprobedDeviceXmlString()
{
    return GetDefaultUnprobedDeviceXml().ToString();
}

// Copies the element out as text while entry is still alive, so the result remains usable when
// entry was a temporary. An empty string means there is no such apparatus.
std::string ApparatusXmlIn(const XmlObject& entry, const std::string& name)
{
    const XmlObject* found = FindApparatus(entry, name);
    return found != nullptr ? found->ToString() : "";
}

std::string GetApparatusXml(const std::string& name)
{
    return ApparatusXmlIn(GetUnprobedDeviceXml(), name);
}

std::string GetDefaultApparatusXml(const std::string& name)
{
    return ApparatusXmlIn(GetDefaultUnprobedDeviceXml(), name);
}

bool dvmHasApparatus(const std::string& name)
{
    // The pointer is only compared with null inside this expression, while the temporary entry
    // still exists; it must not be stored.
    return FindApparatus(GetUnprobedDeviceXml(), name) != nullptr;
}

bool UidDeviceIn(const XmlObject& entry)
{
    if (entry.SelectFirst("APPARATUS[@desc='UID light']") == nullptr) {
        LogMessage("unprobedevice line %d,  No UID Light entry in sysconf\n", 256);
        return false;
    }
    LogMessage("unprobedevice line %d,  Found UID Light entry in sysconf\n", 261);
    return true;
}

bool dvmDoesUIDDeviceExist()
{
    LogMessage("Inside dvmDoesUIDDeviceExist()\n");
    // Stays empty when fetching or parsing fails, so after the log line the answer becomes false.
    XmlObject entry;
    try {
        entry = XmlObject(GetUnprobedDeviceXmlString());
    } catch (const PmrError& e) {
        LogMessage("unprobedevice line %d, %s\n", 243, e.caption.c_str());
    } catch (const std::exception& e) {
        LogMessage("unprobedevice line %d, exception: %s\n", 248, e.what());
    }
    return UidDeviceIn(entry);
}

// The fallback applies when the apparatus is missing or its "enable" is missing or empty. Any
// other text goes through atoi, so "1" gives 1 and "yes" gives 0, not the fallback.
std::uint8_t ApparatusSwitchIn(const XmlObject& entry, const std::string& name, std::uint8_t fallback)
{
    const XmlObject apparatus(ApparatusXmlIn(entry, name));
    const std::string enable = apparatus.GetAttribute("enable", "");
    if (apparatus.IsEmpty() || enable.empty())
        return fallback;
    return static_cast<std::uint8_t>(std::atoi(enable.c_str()));
}

std::uint8_t dvmIsFruParsingEnabled()
{
    return ApparatusSwitchIn(GetUnprobedDeviceXml(), "FRUPARSING", 0);
}

// On unless sysconf says otherwise, the opposite of FRUPARSING, which is off by default.
std::uint8_t dvmIsLoadPreRequisiteEnabled()
{
    return ApparatusSwitchIn(GetUnprobedDeviceXml(), "LoadPreRequisite", 1);
}

bool dvmIsMezzanineSlotDeclared(std::uint8_t slot)
{
    return dvmIsFruParsingEnabled() != 0 && GetUnprobedDeviceXml().SelectFirst(MezzaninePath(slot)) != nullptr;
}

// Appends to devices without clearing it. The answer tells whether this call found any, not
// whether the list holds something.
bool MezzanineDevicesIn(const XmlObject& entry, std::uint8_t slot, std::vector<MezzanineDevice>& devices)
{
    const auto found = entry.Select(MezzaninePath(slot));
    for (const XmlObject* apparatus : found) {
        MezzanineDevice device;
        device.name = apparatus->GetAttribute("name", "");
        device.bus = HexByteAttribute(*apparatus, "bus");
        device.device = HexByteAttribute(*apparatus, "device");
        device.config = HexByteAttribute(*apparatus, "config");
        devices.push_back(device);
    }
    return !found.empty();
}

bool dvmGetMezzanineSlotDevices(std::uint8_t slot, std::vector<MezzanineDevice>& devices)
{
    // With the switch off, devices is left untouched and the answer is false.
    return dvmIsFruParsingEnabled() != 0 && MezzanineDevicesIn(GetUnprobedDeviceXml(), slot, devices);
}

int VlmrEnabledIn(const XmlObject& sysconf, std::uint16_t machineId)
{
    // The key is lowercase hex without padding: id 0x0A3F looks for 'a3f'.
    const XmlObject* system = sysconf.SelectFirst("SYSTEM", FormatString("@key='%x'", machineId));
    if (system == nullptr)
        return 0;
    // Only the first matching apparatus counts, and its "enable" number is returned as it is, not
    // reduced to 0 or 1.
    const auto vlmr = system->Select("APPARATUS", "@type='VLMR'");
    return vlmr.empty() ? 0 : parselong(vlmr.front()->GetAttribute("enable", ""), 10);
}

int dvmIsVlmrEnabled()
{
    const XmlObject sysconf = GetSysconf();
    // Remains 0 when the id cannot be read; the lookup then asks for key '0', which is not the
    // "0000" of the default entry.
    std::uint16_t id = 0;
    try {
        id = dvmGetMachineId();
    } catch (const std::exception& e) {
        LogMessage("Exception in dvmGetMachineId: %s\n", e.what());
    } catch (...) {
        LogMessage("Unknown Exception in dvmGetMachineId\n");
    }
    return VlmrEnabledIn(sysconf, id);
}

// The three numbers are matched in decimal, so bus 0x1A is looked up as '26'. The answer is 0 when
// no structure matches.
int dvmGetPciSlotNumberFromSummary(int bus, int device, int function)
{
    const XmlObject summary(dvmGetPCISummary());
    const XmlObject* found =
        summary.SelectFirst(FormatString("structure[$bus='%d' $device='%d' $function='%d']", bus, device, function));
    return found != nullptr ? std::atoi(found->GetProperty("slotNumber").c_str()) : 0;
}
