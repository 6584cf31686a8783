#include "common/smbios/smbiossources.h"

#include <stdexcept>

#include "common/foundation/debuglog.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/hwaccess/driver.h"
#include "common/hwaccess/physicalmemory.h"
#include "common/hwaccess/rombuffer.h"
#include "common/hwaccess/windowsosdevice.h"
#include "common/platform/wmiclass.h"
#include "common/smbios/smbiosentrypoint.h"
#include "common/smbios/smbiosproperty.h"
#include "common/smbios/smbiosversion.h"
#include "common/smbios/smbioswalker.h"

namespace {

// Far above any real table; a length beyond it is a damaged field, not a table to
// allocate for.
constexpr uint32_t kMaxTableLength = 1u << 20;

// The image of the BIOS area, kept from the first physical build to the end of the process.
BIOS_Buffer& BiosArea()
{
    static BIOS_Buffer buffer(true);
    return buffer;
}

[[noreturn]] void Fail(const char* reason)
{
    LogMessage("%s\n", reason);
    throw std::runtime_error(reason);
}

// The entry point in the image: the 2.x anchor, else the 3.x one.
std::optional<SmbiosEntryPoint> FindSmbiosEntryPoint(ROMBuffer& rom)
{
    for (const char* anchor : {"_SM_", "_SM3_"}) {
        if (const std::optional<uint32_t> at = rom.SearchForSignature(anchor))
            return ParseSmbiosEntryPoint(rom.Image().subspan(*at));
    }
    return std::nullopt;
}

// The part of the image that holds [address, address + length), if it holds all of it.
std::optional<std::span<const uint8_t>> InImage(const ROMBuffer& rom, uint64_t address, uint64_t length)
{
    const std::span<const uint8_t> image = rom.Image();
    if (address < rom.Base() || address - rom.Base() > image.size() || length > image.size() - (address - rom.Base()))
        return std::nullopt;
    return image.subspan(static_cast<std::size_t>(address - rom.Base()), static_cast<std::size_t>(length));
}

// The table bytes: in place when the image holds the whole table, else read from
// physical memory into copy.
std::span<const uint8_t> ReadStructureTable(const SmbiosEntryPoint& ep, std::vector<uint8_t>& copy)
{
    if (const std::optional<std::span<const uint8_t>> inImage =
            InImage(BiosArea().rom(), ep.tableAddress, ep.tableLength))
        return *inImage;
    if (ep.tableLength == 0 || ep.tableLength > kMaxTableLength)
        Fail("The SMBIOS entry point gives no usable structure table length");
    copy.resize(ep.tableLength);
    if (readPhysicalMemory(copy.data(), ep.tableAddress, ep.tableLength) != ep.tableLength)
        Fail("The SMBIOS structure table could not be read from physical memory");
    return copy;
}

void PrintSmbios(const SmbiosEntryPoint& ep, XmlObject& root)
{
    std::vector<uint8_t> copy;
    const std::span<const uint8_t> table = ReadStructureTable(ep, copy);
    PrintSmbiosEntryPoint(ep, root);
    PrintSmbiosStructTable(ep, table, root);
}

}  // namespace

void LoadSmbiosFromMemory(XmlObject& root)
{
    // Without the BIOS area the document stays without children: no other source is tried.
    if (!BiosArea().CopyPhysicalMemory()) {
        LogMessage("BIOS_Buffer load failed.\n");
        return;
    }
    const std::optional<SmbiosEntryPoint> ep = FindSmbiosEntryPoint(BiosArea().rom());
    if (!ep)
        Fail("Failed to find the SMBIOS entry point");
    LogMessage("  PrintSmbios() \n");
    PrintSmbios(*ep, root);
}

void LoadSmbios(XmlObject& root)
{
    if (dvmIsDriverAvailable() || dvmIsHealthDriverPresent()) {
        try {
            LoadSmbiosFromMemory(root);
            return;
        } catch (const std::exception& e) {
            LogMessage("Exception: %s, try retrieving the SMBIOS data through WMI\n", e.what());
        } catch (...) {
            LogMessage("Unknown Exception, try retrieving the SMBIOS data through WMI\n");
        }
    }
    LoadSmbiosFromWmi(root);
}

// A "SMBiosData" shorter than "Size" gives the shorter table; a longer one is cut to "Size".
// A "Size" beyond any real table gives no table.
std::optional<WmiSmbiosTable> GetSmbiosTableBytesFromWmi()
{
    try {
        WmiClass wmi("\\\\.\\root\\wmi");
        if (wmi.ExecQuery("select * from MSSmBios_RawSMBiosTables") != 0 || wmi.Next() == 0)
            return std::nullopt;
        uint32_t size = 0;
        if (wmi.GetProperty("Size", size) != 0 || size > kMaxTableLength || wmi.ReadProperty("SMBiosData") != 0)
            return std::nullopt;
        WmiSmbiosTable table;
        table.bytes.resize(size);
        table.bytes.resize(wmi.GetByteArrayValue(table.bytes.data(), table.bytes.size()));
        if (wmi.GetProperty("SmbiosMajorVersion", table.major) != 0 ||
            wmi.GetProperty("SmbiosMinorVersion", table.minor) != 0)
            return std::nullopt;
        return table;
    } catch (...) {
        LogMessage("unhandled exception from GetSmbiosTableBytesFromWmi function\n");
        return std::nullopt;
    }
}

void LoadSmbiosFromWmi(XmlObject& root)
{
    LogMessage("\n  GetSmbiosTableBytesFromWmi() \n");
    const std::optional<WmiSmbiosTable> table = GetSmbiosTableBytesFromWmi();
    if (!table)
        return;
    XmlObject versions;
    AddSmbiosProperty(versions, "majorVersion", Translate("Major Version"), table->major);
    AddSmbiosProperty(versions, "minorVersion", Translate("Minor Version"), table->minor);
    SetSmbiosVersion(table->major, table->minor);
    LogMessage("\n PrintSmbiosStruct() \n");
    PrintSmbiosStructBuffer(table->bytes, root);
    root.AddChild(std::move(versions));
}
