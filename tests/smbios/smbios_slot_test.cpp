// Port connector and system slot records; the slot properties are read by the PCI
// Express width and speed test, so their names and forms are checked exactly.
#include <gtest/gtest.h>

#include "smbios_test_util.h"
#include "support/elements.h"

using namespace smbiostest;

namespace {

// Decodes a type 8 structure in which just the port type varies. Offsets count from the start of
// the structure, so 0x04 is the first byte after the header; the bytes at 0x04 and 0x06 are
// numbers into the string list, counted from 1.
XmlObject Port(uint8_t portType)
{
    std::vector<uint8_t> f = Fields(9);
    Put(f, 0x04, 1);
    Put(f, 0x06, 2);
    Put(f, 0x08, portType);
    return DecodeRecord(Structure(8, 0x0C, f, {"J1A1", "USB1  "}));
}

TEST(PortConnector, StringsAndPortTypes)
{
    const XmlObject record = Port(0x10);
    EXPECT_EQ(record.GetAttribute("name"), "portInfo000C");
    EXPECT_EQ(record.GetAttribute("caption"), "Port Connector Information - Type 8");
    EXPECT_EQ(PropertyNames(record),
              (std::vector<std::string>{"internalReferenceDesignator", "externalReferenceDesignator", "portType"}));
    EXPECT_EQ(Value(record, "internalReferenceDesignator"), "J1A1");
    // The source string is "USB1  ": trailing blanks are gone from the decoded value.
    EXPECT_EQ(Value(record, "externalReferenceDesignator"), "USB1");
    // The codes sit at the edges of the known ranges: 0x21 is followed by a gap from 0x22 to 0x9F,
    // 0xA0 and 0xA1 are known again, and 0xFF stands alone.
    const std::pair<uint8_t, const char*> cases[] = {{0x10, "USB"},
                                                     {0x00, "None"},
                                                     {0x21, "SAS"},
                                                     {0x22, "Not available"},
                                                     {0x9F, "Not available"},
                                                     {0xA0, "8251 Compatible"},
                                                     {0xA1, "8251 FIFO Compatible"},
                                                     {0xA2, "Not available"},
                                                     {0xFF, "Other"}};
    for (const auto& [code, text] : cases) {
        const XmlObject port = Port(code);
        EXPECT_EQ(Value(port, "portType"), text) << int{code};
        // Unlike the slot type below, the port type does not keep its code in raw, whether or not
        // the code is known.
        EXPECT_EQ(Value(port, "portType", "raw"), "Not available") << int{code};
    }
}

// The defaults describe a 16x slot in use at bus 2, device 1, function 0, in a version 3.0 table.
// Each test overrides the bytes it is about and leaves the rest valid. The version matters because
// it decides whether the PCI address is shown.
XmlObject Slot(uint8_t slotType, uint8_t width = 0x0D, uint8_t usage = 0x04, uint16_t id = 1, uint8_t bus = 2,
               uint8_t devfn = 0x08, uint8_t major = 3, uint8_t minor = 0)
{
    std::vector<uint8_t> f = Fields(0x11);
    Put(f, 0x04, 1);
    Put(f, 0x05, slotType);
    Put(f, 0x06, width);
    Put(f, 0x07, usage);
    // The slot ID is a two-byte field, hence the explicit width.
    Put(f, 0x09, id, 2);
    Put(f, 0x0F, bus);
    Put(f, 0x10, devfn);
    return DecodeRecord(Structure(9, 0x24, f, {"CPU1 SLOT6 PCI-E 3.0 X16"}), major, minor);
}

// Link speed follows from the slot type alone: A5h to AAh give 2.5 GT/s, ABh to B0h 5.0 and B1h to
// B6h 8.0, and the rows test both ends of each run. Other types get no speed property, which Value
// reports as "<absent>".
TEST(SystemSlot, SlotTypesWithTheirRawAndLinkSpeed)
{
    struct Case {
        uint8_t code;
        const char* type;
        const char* raw;
        const char* speed;
    };
    // Up to B6h raw holds the code in decimal, even where the type has no name (14h gives "Not
    // available" with raw 20). From B7h on the code moves into the value text and raw becomes "Not
    // available".
    const Case cases[] = {
        {0xA5, "PCI Express", "165", "2.5 GT/s"},
        {0xAA, "PCI Express 16x", "170", "2.5 GT/s"},
        {0xAB, "PCI Express Gen 2", "171", "5.0 GT/s"},
        {0xB0, "PCI Express Gen 2 16x", "176", "5.0 GT/s"},
        {0xB1, "PCI Express Gen3", "177", "8.0 GT/s"},
        {0xB6, "PCI Express Gen3 16x", "182", "8.0 GT/s"},
        {0xA4, "PC-98/Card", "164", "<absent>"},
        {0x0F, "AGP", "15", "<absent>"},
        {0x06, "PCI", "6", "<absent>"},
        {0x13, "AGP 8X", "19", "<absent>"},
        {0x14, "Not available", "20", "<absent>"},
        {0x9F, "Not available", "159", "<absent>"},
        {0x00, "Not available", "0", "<absent>"},
        {0xB7, "Slot type out of range: (B7h)", "Not available", "<absent>"},
        {0xFF, "Slot type out of range: (FFh)", "Not available", "<absent>"},
    };
    for (const Case& c : cases) {
        const XmlObject record = Slot(c.code);
        EXPECT_EQ(Value(record, "slotType"), c.type) << int{c.code};
        EXPECT_EQ(Value(record, "slotType", "raw"), c.raw) << int{c.code};
        EXPECT_EQ(Value(record, "slotLinkSpeed"), c.speed) << int{c.code};
    }
}

TEST(SystemSlot, PropertyOrderWithAndWithoutLinkSpeed)
{
    const XmlObject express = Slot(0xB6);
    EXPECT_EQ(express.GetAttribute("name"), "slotInfo0024");
    EXPECT_EQ(express.GetAttribute("caption"), "System Slot - Type 9");
    EXPECT_EQ(PropertyNames(express),
              (std::vector<std::string>{"slotDesignation", "slotType", "slotLinkSpeed", "slotDataBusWidth",
                                        "CurrentUsage", "SlotID", "PCIBus", "PCIDev", "PCIFun"}));
    EXPECT_EQ(Value(express, "slotDesignation"), "CPU1 SLOT6 PCI-E 3.0 X16");
    // For a type without a link speed the property is left out, not written blank, so the width
    // moves up to index 2.
    EXPECT_EQ(PropertyNames(Slot(0x0F))[2], "slotDataBusWidth");
}

TEST(SystemSlot, WidthUsageAndSlotId)
{
    // 0x0E is the last width with a name and 0x0F the first past the table. Code 0 is inside the
    // table but has no text, hence "Not available" and not "Undetermined".
    const std::tuple<uint8_t, const char*, const char*> widths[] = {
        {0x0D, "16x", "13"},          {0x08, "1x", "8"},           {0x0E, "32x", "14"}, {0x05, "32 bit", "5"},
        {0x00, "Not available", "0"}, {0x0F, "Undetermined", "15"}};
    for (const auto& [code, text, raw] : widths) {
        const XmlObject record = Slot(0xA5, code);
        EXPECT_EQ(Value(record, "slotDataBusWidth"), text) << int{code};
        EXPECT_EQ(Value(record, "slotDataBusWidth", "raw"), raw) << int{code};
    }
    // Codes other than the named ones read "Unknown", with raw keeping the number so that 0, 5 and
    // 255 can still be told apart.
    const std::tuple<uint8_t, const char*, const char*> usages[] = {{0x03, "Available", "3"},
                                                                    {0x04, "In Use", "4"},
                                                                    {0x00, "Unknown", "0"},
                                                                    {0x05, "Unknown", "5"},
                                                                    {0xFF, "Unknown", "255"}};
    for (const auto& [code, text, raw] : usages) {
        const XmlObject record = Slot(0xA5, 0x0D, code);
        EXPECT_EQ(Value(record, "CurrentUsage"), text) << int{code};
        EXPECT_EQ(Value(record, "CurrentUsage", "raw"), raw) << int{code};
    }
    // 0x0001 and 0x0100 are each other's byte swap, so reading the two bytes in the wrong order
    // would exchange 1 and 256.
    for (const auto& [id, text] :
         {std::pair<uint16_t, const char*>{0x0001, "1"}, {0x0100, "256"}, {0x1234, "4660"}, {0xFFFF, "65535"}})
        EXPECT_EQ(Value(Slot(0xA5, 0x0D, 4, id), "SlotID"), text) << id;
}

TEST(SystemSlot, PciAddressFromVersion26UnlessAllOnes)
{
    // The device/function byte packs the device in the upper five bits and the function in the
    // lower three: 0x1F is 00011 111, device 3 and function 7.
    for (auto [major, minor] : {std::pair{2, 6}, std::pair{2, 8}, std::pair{3, 0}}) {
        const XmlObject record =
            Slot(0xA5, 0x0D, 4, 1, 0x1F, 0x1F, static_cast<uint8_t>(major), static_cast<uint8_t>(minor));
        EXPECT_EQ(Value(record, "PCIBus"), "31") << major << "." << minor;
        EXPECT_EQ(Value(record, "PCIDev"), "3");
        EXPECT_EQ(Value(record, "PCIFun"), "7");
        EXPECT_EQ(Value(record, "PCIFun", "raw"), "Not available");
    }
    // Version 2.5 is the last one below the limit; the same bytes give no address.
    EXPECT_EQ(Value(Slot(0xA5, 0x0D, 4, 1, 2, 0x08, 2, 5), "PCIBus"), "<absent>");
    // Both bytes must be FFh for the address to be left out. The busOnly case below has bus FFh
    // with device/function 0 and is still shown, as bus 255.
    const XmlObject noAddress = Slot(0xA5, 0x0D, 4, 1, 0xFF, 0xFF);
    EXPECT_EQ(LastOf(PropertyNames(noAddress)), "SlotID");
    const XmlObject busOnly = Slot(0xA5, 0x0D, 4, 1, 0xFF, 0x00);
    EXPECT_EQ(Value(busOnly, "PCIBus"), "255");
    EXPECT_EQ(Value(busOnly, "PCIDev"), "0");
    EXPECT_EQ(Value(busOnly, "PCIFun"), "0");
    // 0x08 is 00001 000, the first value whose device number is not 0.
    const XmlObject eight = Slot(0xA5, 0x0D, 4, 1, 0, 0x08);
    EXPECT_EQ(Value(eight, "PCIDev"), "1");
    EXPECT_EQ(Value(eight, "PCIFun"), "0");
}

TEST(SystemSlot, AShortStructureReadsZerosForWhatItDoesNotHold)
{
    // Length 0Dh: no bus or device/function bytes; the string set follows at once.
    std::vector<uint8_t> f = Fields(0x0D);
    Put(f, 0x04, 1);
    Put(f, 0x05, 0xA6);
    Put(f, 0x09, 7, 2);
    // Offsets 0x0F and 0x10 fall into the text "SLOT2" here, so a read without a length check
    // would show its characters as the bus and device.
    const XmlObject record = DecodeRecord(Structure(9, 1, f, {"SLOT2"}));
    EXPECT_EQ(Value(record, "SlotID"), "7");
    EXPECT_EQ(Value(record, "PCIBus"), "0");
    EXPECT_EQ(Value(record, "PCIDev"), "0");
    // Length 0Ah: the slot ID's second byte is outside; the word reads 0.
    std::vector<uint8_t> g = Fields(0x0A);
    // The 7 sits in the structure's last byte, so a half-read word would show as 7 and not 0.
    Put(g, 0x09, 7);
    EXPECT_EQ(Value(DecodeRecord(Structure(9, 1, g)), "SlotID"), "0");
}

}  // namespace
