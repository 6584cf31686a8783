/*
 * Decodes three standard SMBIOS records, each into one XML node whose text comes from the
 * structure's own strings or from a fixed table. The decoders share a pattern: fill a local
 * object, header first, then move it into the parent. The product record alone may add nothing at
 * all, because its count is tested before any node is built.
 */
#include "common/smbios/smbiosoemstrings.h"

#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosproperty.h"
#include "common/smbios/smbiosrecord.h"
#include "common/smbios/smbiosstruct.h"

namespace {

// Indexed directly by the status byte, so the order is fixed: 0 is "No Error", 8 is "Watchdog
// Expired Reboot" and 9 is "Reserved".
constexpr const char* kBootStatus[] = {"No Error",
                                       "No Bootable Media",
                                       "Normal OS Failed Load",
                                       "Firmware Detected Hardware Failure",
                                       "OS Detected Hardware Failure",
                                       "User Requested Reboot",
                                       "System Security Violation",
                                       "Previously Requested Image",
                                       "Watchdog Expired Reboot",
                                       "Reserved"};

}  // namespace

// Only a structure that declares exactly one string names the product; any other is
// left out of the document.
void DecodeProductIdInformation(const SmbiosStruct& structure, const SmbiosStringTable& strings, int, XmlObject& parent)
{
    // Leaves before the record exists, so the parent stays untouched for a count of 0 or of 2 and
    // more.
    if (structure.Byte(0x04) != 1)
        return;
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Product ID Information"), "productID", 11);
    // SMBIOS numbers strings from 1, so index 1 is the single string declared.
    AddSmbiosProperty(record, "productID", Translate("Product ID"), strings[1]);
    parent.AddChild(std::move(record));
}

void DecodeBiosLanguageInformation(const SmbiosStruct& structure, const SmbiosStringTable& strings, int,
                                   XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("BIOS Language Information"), "biosLanguage", 13);
    // The byte is widened so that it is passed as a number and not as a character type.
    AddSmbiosProperty(record, "installableLanguages", Translate("Installable Languages"),
                      uint32_t{structure.Byte(0x04)});
    // Byte 15h holds the number of the current language's string, so the name is looked up and the
    // number itself is not shown.
    AddSmbiosProperty(record, "currentLanguage", Translate("Current Language"), strings[structure.Byte(0x15)]);
    parent.AddChild(std::move(record));
}

void DecodeSystemBootInformation(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("System Boot Information"), "SystemBootInfo", 32);
    // Only the first status byte, at 0Ah, is reported; any data after it is ignored. A code beyond
    // the table is left to AddIndexedProperty.
    AddIndexedProperty(record, "BootStatus", Translate("Boot Status"), TranslatedTable(kBootStatus),
                       structure.Byte(0x0A));
    parent.AddChild(std::move(record));
}
