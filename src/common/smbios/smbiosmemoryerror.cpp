/*
 * Decodes memory error structures in two layouts, along with out-of-band remote access and boot
 * integrity records. One decoder serves both error layouts: the structure's type picks a constant
 * description of offsets and address width, and the rest of the code reads through it. Marker
 * values become a translated "Unknown" instead of a number. Like the other two decoders, it
 * finishes by moving its record into the parent.
 */
#include "common/smbios/smbiosmemoryerror.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosproperty.h"
#include "common/smbios/smbiosrecord.h"
#include "common/smbios/smbiosstruct.h"

namespace {

// The position in each of these lists is the code stored in the structure, so entries cannot be
// reordered or dropped; error type 6, for instance, is "Single-bit Error".
constexpr const char* kErrorTypes[] = {"",
                                       "Other",
                                       "Unknown",
                                       "OK",
                                       "Bad Read",
                                       "Parity Error",
                                       "Single-bit Error",
                                       "Double-bit Error",
                                       "Multi-bit Error",
                                       "Nibble Error",
                                       "Checksum Error",
                                       "CRC Error",
                                       "Corrected Single-bit Error",
                                       "Corrected Error",
                                       "Uncorrectable Error"};
constexpr const char* kGranularities[] = {"", "Other", "Unknown", "Device Level", "Memory Partition Level"};
constexpr const char* kOperations[] = {"", "Other", "Unknown", "Read", "Write", "Partial Write"};

constexpr uint8_t kType64Bit = 33;
// Only the top bit is set in each marker. The 32-bit one also marks an unknown resolution in both
// layouts, since that field stays a double word.
constexpr uint32_t kUnknown32 = 0x80000000u;
constexpr uint64_t kUnknown64 = 0x8000000000000000u;

// Where the two layouts keep their fields, and how wide their addresses are.
struct MemoryErrorLayout {
    int type;
    // Untranslated; the decoder translates it when it adds the header.
    const char* caption;
    std::size_t arrayAddress;
    std::size_t deviceAddress;
    std::size_t resolution;
    // True when both addresses are quad words, which also selects the unknown marker and the
    // number of digits.
    bool wide;
};

// The layouts agree up to 0x0B and then drift apart with the address width: 0x0B + 4 = 0x0F and
// 0x0F + 4 = 0x13 here, 0x0B + 8 = 0x13 and 0x13 + 8 = 0x1B in the wide one.
constexpr MemoryErrorLayout k32Bit = {18, "32-Bit Memory Error Info", 0x0B, 0x0F, 0x13, false};
constexpr MemoryErrorLayout k64Bit = {33, "64-Bit Memory Error Info", 0x0B, 0x13, 0x1B, true};

// An address in upper-case hex without a suffix, or "Unknown" for the layout's marker.
void AddAddress(XmlObject& record, const char* name, const char* caption, const SmbiosStruct& structure,
                const MemoryErrorLayout& layout, std::size_t offset)
{
    const uint64_t address = layout.wide ? structure.Qword(offset) : structure.Dword(offset);
    // The marker has to match the width: 0x80000000 is unknown in the 32-bit layout, but an
    // ordinary address in the wide one, shown as "0000000080000000".
    if (address == (layout.wide ? kUnknown64 : kUnknown32)) {
        AddSmbiosProperty(record, name, Translate(caption), Translate("Unknown"));
        return;
    }
    // Room for the 16 digits of a wide address and the terminating null.
    char text[24];
    // The * takes the minimum width from the argument before the address, so 0x1000 prints as
    // "00001000" in the 32-bit layout. PRIX64 supplies the right conversion for uint64_t on each
    // platform.
    std::snprintf(text, sizeof text, "%0*" PRIX64, layout.wide ? 16 : 8, address);
    AddSmbiosProperty(record, name, Translate(caption), text);
}

// The label brings its own colon and space, which are part of the text looked up for translation.
std::string ConnectionPiece(const char* label, bool enabled)
{
    return Translate(label) + Translate(enabled ? "Enabled" : "Disabled");
}

}  // namespace

void DecodeMemoryErrorInformation(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    // Every type other than 33 is read with the 32-bit layout.
    const MemoryErrorLayout& layout = structure.Type() == kType64Bit ? k64Bit : k32Bit;
    XmlObject record;
    // The element name is the same for both layouts; the caption and the type number tell the
    // records apart.
    AddSmbiosStructureHeader(record, structure, Translate(layout.caption), "memError32BitInfo", layout.type);
    AddIndexedProperty(record, "errorType", Translate("Error Type"), TranslatedTable(kErrorTypes),
                       structure.Byte(0x04));
    AddIndexedProperty(record, "errorGranularity", Translate("Error Granularity"), TranslatedTable(kGranularities),
                       structure.Byte(0x05));
    AddIndexedProperty(record, "errorOperation", Translate("Error Operation"), TranslatedTable(kOperations),
                       structure.Byte(0x06));
    // The syndrome's unknown value is 0, unlike the addresses and the resolution, which use a set
    // top bit.
    const uint32_t syndrome = structure.Dword(0x07);
    if (syndrome == 0)
        AddSmbiosProperty(record, "vendorECCSyndrome", Translate("Vendor ECC Syndrome"), Translate("Unknown"));
    else
        AddHex64Property(record, "vendorECCSyndrome", Translate("Vendor ECC Syndrome"), syndrome);
    AddAddress(record, "memArrayErrAddress", "Memory Array Error Address", structure, layout, layout.arrayAddress);
    AddAddress(record, "devErrorAddress", "Device Error Address", structure, layout, layout.deviceAddress);
    const uint32_t resolution = structure.Dword(layout.resolution);
    if (resolution == kUnknown32)
        AddSmbiosProperty(record, "errorResolution", Translate("Error Resolution"), Translate("Unknown"));
    else
        AddHex32Property(record, "errorResolution", Translate("Error Resolution"), resolution);
    parent.AddChild(std::move(record));
}

void DecodeOutOfBandRemoteAccess(const SmbiosStruct& structure, const SmbiosStringTable& strings, int,
                                 XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Out-of-band Remote Access"), "outOfBandRemoteAccess", 30);
    AddSmbiosProperty(record, "remoteAccessMfg", Translate("Remote Access Facility Manufacturer"),
                      strings[structure.Byte(0x04)]);
    // Bit 0 is inbound and bit 1 outbound: 0x02 reads as inbound disabled, outbound enabled. The
    // whole byte is kept as the raw value, including bits the text does not mention.
    const uint8_t connections = structure.Byte(0x05);
    AddSmbiosProperty(record, "remoteAccessConnections", Translate("Remote Access Connections"),
                      ConnectionPiece("Inbound Connection: ", connections & 0x01u) + ", " +
                          ConnectionPiece("Outbound Connection: ", connections & 0x02u),
                      connections);
    parent.AddChild(std::move(record));
}

// The checksum and entry-point addresses are not shown: the record is its header.
void DecodeBootIntegrityServices(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Boot Integrity Services"), "bootIntegrityServices", 31);
    parent.AddChild(std::move(record));
}
