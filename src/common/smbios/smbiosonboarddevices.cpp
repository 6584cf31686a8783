/*
 * Decodes three SMBIOS records that hold lists, writing repeated properties under one XML node per
 * record. Device and group lists have no count field, so the number of entries is worked out from
 * the structure's length; configuration options carry a count and take their text straight from
 * the string table. Repeated properties share their names, so the order in which they are added is
 * what pairs a device with its description or an item type with its handle.
 */
#include "common/smbios/smbiosonboarddevices.h"

#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosinvalidcode.h"
#include "common/smbios/smbiosproperty.h"
#include "common/smbios/smbiosrecord.h"
#include "common/smbios/smbiosstruct.h"

namespace {

// Codes from 08h on, added by later versions of the standard, are reported as invalid.
constexpr const char* kDeviceTypes[] = {"",         "Other",      "Unknown", "Video", "SCSI Controller",
                                        "Ethernet", "Token Ring", "Sound"};

}  // namespace

void DecodeOnBoardDevicesInformation(const SmbiosStruct& structure, const SmbiosStringTable& strings, int,
                                     XmlObject& parent)
{
    // Translated once before the loop, since every device looks its name up in the same table.
    const auto names = TranslatedTable(kDeviceTypes);
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("OnBoard Devices Information"), "onboardDevicesInfo", 10);
    // The length in bytes stands in for a count: it exceeds the number of 2-byte entries that
    // could fit, so the space decides. A length of 8 gives (8 - 4) / 2 = 2 devices.
    const std::size_t devices = structure.EntriesWithin(4, 2, structure.Length());
    for (std::size_t k = 0; k < devices; ++k) {
        const uint8_t device = structure.Byte(0x04 + 2 * k);
        // Bit 7 is the enabled flag and the low seven bits are the type: 83h reads "Enabled,
        // Video" and 05h "Disabled, Ethernet".
        const unsigned code = device & 0x7Fu;
        std::string text = Translate((device & 0x80u) ? "Enabled" : "Disabled") + ", ";
        // Codes 08h to 7Fh lie past the table and must not index it. The report goes to the
        // parent, not to this record.
        text += code < names.size() ? names[code]
                                    : ReportInvalidSmbiosCode(parent, 10, "record type: %d, device type: %02xh", code);
        // The raw byte goes along with the text, flag bit included.
        AddSmbiosProperty(record, "deviceType", Translate("Device Type"), text, device);
        AddSmbiosProperty(record, "deviceDescription", Translate("Device Description"),
                          strings[structure.Byte(0x05 + 2 * k)]);
    }
    parent.AddChild(std::move(record));
}

// A count above the number of strings shows the missing ones as not available.
void DecodeSystemConfigurationOptions(const SmbiosStruct& structure, const SmbiosStringTable& strings, int,
                                      XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("System Configuration Options"), "sysConfigOptions", 12);
    const unsigned count = structure.Byte(0x04);
    // String numbers start at 1. The counter is wider than a byte on purpose: with a count of 255,
    // a uint8_t would wrap to 0 and the loop would not end.
    for (unsigned s = 1; s <= count; ++s)
        AddSmbiosProperty(record, "sysConfigOptionStrings", Translate("System Configuration Option Strings"),
                          strings[static_cast<uint8_t>(s)]);
    parent.AddChild(std::move(record));
}

void DecodeGroupAssociations(const SmbiosStruct& structure, const SmbiosStringTable& strings, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Group Associations"), "groupAssociations", 14);
    AddSmbiosProperty(record, "associationGroupName", Translate("Association Group Name"),
                      strings[structure.Byte(0x04)]);
    // Three bytes per item after the name's string number at 4: a length of 14 gives (14 - 5) / 3
    // = 3 items, at 5, 8 and 11.
    const std::size_t items = structure.EntriesWithin(5, 3, structure.Length());
    for (std::size_t k = 0; k < items; ++k) {
        // The item's type is one byte and its handle the word right after it, so item 1 has its
        // type at 8 and its handle at 9.
        AddHex16Property(record, "associatedItemType", Translate("Associated Item Type"), structure.Byte(0x05 + 3 * k));
        AddHex16Property(record, "associatedItemHandle", Translate("Associated Item Handle"),
                         structure.Word(0x06 + 3 * k));
    }
    parent.AddChild(std::move(record));
}
