/*
 * Turns the SMBIOS BIOS information structure into an XML record holding the ROM size, the
 * characteristics and the identifying strings. The characteristics appear twice, first as raw
 * hexadecimal values and then as a nested group with one property for each named bit. The group
 * comes from two tables in which an entry's position decides its bit, so adding, removing or
 * moving an entry changes the meaning of those after it.
 */
#include <cstdio>

#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosdecoder.h"
#include "common/smbios/smbiosproperty.h"
#include "common/smbios/smbiosrecord.h"
#include "common/smbios/smbiosstruct.h"
#include "common/smbios/smbiosversion.h"

namespace {

struct CharacteristicBit {
    const char* name;
    const char* caption;
};

// Bits 4 to 31 of the characteristics at 0Ah, in bit order.
constexpr CharacteristicBit kCharacteristics[] = {
    {"isa_support", "ISA support"},
    {"mca_support", "MCA support"},
    {"eisa_support", "EISA support"},
    {"pci_support", "PCI support"},
    {"pcmcia_support", "PC Card (PCMCIA) support"},
    {"pnp_support", "PNP support"},
    {"apm_support", "APM support"},
    {"bios_upgradeable", "BIOS Upgradeable"},
    {"bios_shadowing", "BIOS shadowing"},
    {"vl_vesa_support", "VL-VESA support"},
    {"escd_support", "ESCD support"},
    {"cd_boot_support", "Boot from CD support"},
    {"boot_select_support", "Selectable boot support"},
    {"bios_rom_socketed", "BIOS ROM socketed"},
    {"pcmcia_boot_support", "Boot from PC Card (PCMCIA) support"},
    {"edd_support", "EDD support"},
    {"nec_9800_floppy_support", "Japanese floppy for NEC 9800 1.2 MB support (int 13h)"},
    {"toshiba_floppy_support", "Japanese floppy for Toshiba 1.2 MB support (int 13h)"},
    {"5.25_360kb_floppy_support", "5.25\"/ 360 KB floppy services support (int 13h)"},
    {"5.25_1.25mb_floppy_support", "5.25\"/1.2 MB floppy services support (int 13h)"},
    {"3.5_720kb_floppy_support", "3.5\"/720 KB floppy services support (int 13h)"},
    {"3.5_2.88mb_floppy_support", "3.5\"/2.88 MB floppy services support (int 13h)"},
    {"print_screen_support", "Print screen service support (int 5h)"},
    {"8042_keyboard_support", "8042 keyboard services support"},
    {"serial_support", "Serial services support"},
    {"printer_support", "Printer services support"},
    {"cga_video_support", "CGA/mono video services support"},
    {"nec_pc98_support", "NEC PC-98"},
};

// Bits 0 to 10 of the extension bytes at 12h and 13h.
constexpr CharacteristicBit kExtensions[] = {
    {"acpi_support", "ACPI support"},
    {"usb_legacy_support", "USB legacy support"},
    {"agp_support", "AGP support"},
    {"i20_support", "I2O boot support"},
    {"ls_120_boot_support", "LS-120 boot support"},
    {"atapi_drive_boot_support", "ATAPI Zip drive boot support"},
    {"ieee1394_support", "IEEE 1394 boot support"},
    {"smart_battery_support", "Smart battery support"},
    {"bios_boot_specs_support", "BIOS boot specification support"},
    {"network_boot_support", "Function key-initiated network boot support"},
    {"target_distribution_support", "Targeted content distribution support"},
};

// When this bit is set, the firmware says that it does not report characteristics, so the other
// bits carry no information.
constexpr uint32_t kCharacteristicsNotSupported = 1u << 3;

void AddBitProperty(XmlObject& group, const CharacteristicBit& bit, bool set)
{
    // Shadowing is worded as a permission, the others as yes or no. The std::string makes this a
    // comparison of characters; two plain pointers would be compared by address.
    const bool shadowing = std::string(bit.name) == "bios_shadowing";
    const char* text = shadowing ? (set ? "Allowed" : "Not Allowed") : (set ? "Yes" : "No");
    AddSmbiosProperty(group, bit.name, Translate(bit.caption), Translate(text));
}

std::string FormatRomSize(uint8_t code)
{
    char text[32];
    // The code counts 64 KB blocks less one: 0 is 64K, 0Fh is 1024K and FFh is 16384K. The sum is
    // done in int, so FFh plus 1 does not wrap to 0.
    std::snprintf(text, sizeof text, "%iK Bytes", (code + 1) * 64);
    return text;
}

std::string FormatCharacteristics(uint32_t characteristics)
{
    char text[16];
    // Digits are not padded, and the result has both prefix and suffix: 8090h gives "0x8090h". The
    // longest value needs 11 bytes here with its terminator.
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(characteristics));
    return std::string(text) + "h";
}

// The extension bits of a structure too short to hold 12h and 13h read as clear.
void DecodeBiosCharacteristics(XmlObject& record, const SmbiosStruct& structure)
{
    const uint32_t characteristics = structure.Dword(0x0A);
    if (characteristics & kCharacteristicsNotSupported) {
        AddSmbiosProperty(record, "bioscharacteristics", Translate("Characteristics"), Translate("Not Supported"));
        // One plain property replaces the whole group, so the extension bits are not listed
        // either.
        return;
    }
    XmlObject group;
    group.SetName("structure");
    group.SetAttribute("name", "bioscharacteristics");
    group.SetAttribute("caption", Translate("Characteristics"));
    // Bits 0 to 2 are skipped and bit 3 was handled above, hence the shift by 4: PCI is entry 3
    // and so bit 7, which makes 0x80 answer "Yes" for PCI. The table must keep its 28 entries,
    // since the loop runs to bit 31 whatever the table's size.
    for (unsigned bit = 4; bit < 32; ++bit)
        AddBitProperty(group, kCharacteristics[bit - 4], (characteristics >> bit) & 1u);
    // One little-endian word covers both bytes: 12h supplies bits 0 to 7 and 13h the bits from 8
    // up. Entry 8, the boot specification, is therefore bit 0 of byte 13h. The loop takes its
    // bound from the table, so bits without an entry are ignored.
    const uint32_t extension = structure.Word(0x12);
    for (unsigned bit = 0; bit < std::size(kExtensions); ++bit)
        AddBitProperty(group, kExtensions[bit], (extension >> bit) & 1u);
    record.AddChild(std::move(group));
}

}  // namespace

void DecodeBiosInformation(const SmbiosStruct& structure, const SmbiosStringTable& strings, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("BIOS Information"), "biosInfo", 0);
    AddSmbiosProperty(record, "size", Translate("Size"), FormatRomSize(structure.Byte(0x09)));
    AddSmbiosProperty(record, "characteristicBytes", Translate("BIOS Characteristics"),
                      FormatCharacteristics(structure.Dword(0x0A)));
    // The version test covers just the two raw bytes; the decoded group below is added for older
    // versions too. Both properties share one name and differ by caption, so a reader that
    // searches by name has to expect two.
    if (SmbiosVersionAtLeast(2, 3)) {
        AddHex16Property(record, "characteristicBytesExtension", Translate("BIOS Characteristics Extension Byte 1"),
                         structure.Byte(0x12));
        AddHex16Property(record, "characteristicBytesExtension", Translate("BIOS Characteristics Extension Byte 2"),
                         structure.Byte(0x13));
    }
    DecodeBiosCharacteristics(record, structure);
    // The strings follow the characteristics although their offsets come earlier; the order of
    // these calls, not the offsets, sets the order in which properties are added.
    AddSmbiosProperty(record, "vendor", Translate("Vendor"), strings[structure.Byte(0x04)]);
    AddSmbiosProperty(record, "biosVersion", Translate("BIOS Version"), strings[structure.Byte(0x05)]);
    AddSmbiosProperty(record, "biosReleaseDate", Translate("BIOS Release Date"), strings[structure.Byte(0x08)]);
    parent.AddChild(std::move(record));
}
