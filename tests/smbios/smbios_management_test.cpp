// Management device, IPMI device and power supply records.
#include <gtest/gtest.h>

#include "smbios_test_util.h"

using namespace smbiostest;

namespace {

// Type 38: interface, revision, I2C address, NV storage address, base address (8 bytes),
// base address modifier / interrupt information, interrupt number.
std::vector<uint8_t> Ipmi(uint8_t interface, uint8_t revision, uint8_t storage, uint8_t flags, uint8_t interrupt)
{
    // The base address bytes A3h, 0Ch and six zeros are little-endian for 0CA3h. Its lowest bit is
    // set, which marks an I/O port rather than a memory address.
    return Structure(38, 0x6F, {interface, revision, 0x20, storage, 0xA3, 0x0C, 0, 0, 0, 0, 0, 0, flags, interrupt});
}

TEST(ManagementDevice, DescriptionTypeAddressAndAddressType)
{
    // The address bytes run from low to high, so 78 56 34 12 must come out as 12345678h. The
    // leading 1 is the number of the string, counted from one.
    const XmlObject record = DecodeRecord(Structure(34, 0x25, {1, 0x04, 0x78, 0x56, 0x34, 0x12, 0x03}, {"LM78-1"}));
    EXPECT_EQ(record.GetAttribute("name"), "managementDevice0025");
    EXPECT_EQ(PropertyNames(record), (std::vector<std::string>{"mgmtDeviceDescription", "mgmtDeviceType",
                                                               "mgmtDeviceAddress", "mgmtDeviceAddressType"}));
    EXPECT_EQ(Value(record, "mgmtDeviceDescription"), "LM78-1");
    EXPECT_EQ(Value(record, "mgmtDeviceType"), "National Semiconductor LM78");
    EXPECT_EQ(Value(record, "mgmtDeviceAddress"), "12345678h");
    EXPECT_EQ(Value(record, "mgmtDeviceAddressType"), "I/O Port");
    // 0Dh is the last named type, so 0Eh falls past the list and gives "Undetermined", while zero
    // gives "Not available". The raw attribute keeps the number in each case.
    const std::pair<uint8_t, const char*> types[] = {
        {0x0D, "Holtek HT82h791"}, {0x0E, "Undetermined"}, {0x02, "Unknown"}, {0x00, "Not available"}};
    for (auto [code, text] : types) {
        const XmlObject device = DecodeRecord(Structure(34, 1, {0, code, 0, 0, 0, 0, 0x06}));
        EXPECT_EQ(Value(device, "mgmtDeviceType"), text);
        EXPECT_EQ(Value(device, "mgmtDeviceType", "raw"), std::to_string(code));
        EXPECT_EQ(Value(device, "mgmtDeviceAddressType"), "Undetermined");
    }
}

TEST(ManagementDeviceComponent, DescriptionAndThreeHandles)
{
    // The last handle is 26h 01h, so a reader that took just the low byte would show 0026h instead
    // of 0126h.
    const XmlObject record =
        DecodeRecord(Structure(35, 0x28, {1, 0x25, 0x00, 0x28, 0x00, 0x26, 0x01}, {"To Be Filled By O.E.M."}));
    EXPECT_EQ(record.GetAttribute("name"), "mgmtDeviceComponent0028");
    EXPECT_EQ(Value(record, "mgmtDevComponentDescription"), "To Be Filled By O.E.M.");
    EXPECT_EQ(Value(record, "mgmtDeviceHandle"), "0025h");
    EXPECT_EQ(Value(record, "mgmtDevComponentHandle"), "0028h");
    EXPECT_EQ(Value(record, "mgmtDevThresholdHandle"), "0126h");
}

TEST(IpmiDevice, InterfaceAddressesAndInterrupt)
{
    // The revision holds one decimal digit per half byte, so 20h reads 2.0. The flags 0Bh are
    // 00001011b: bits 7-6 are zero for successive bytes, bit 3 says the interrupt details are
    // valid, bit 1 means active high and bit 0 means level. A storage address of FFh means there
    // is none.
    const XmlObject record = DecodeRecord(Ipmi(0x01, 0x20, 0xFF, 0x0B, 0x0A));
    EXPECT_EQ(record.GetAttribute("name"), "SMBSTRUCT006F");
    EXPECT_EQ(record.GetAttribute("caption"), "IPMI Device Information - Type 38");
    EXPECT_EQ(PropertyNames(record),
              (std::vector<std::string>{"InterfaceType", "IPMISpecRev", "I2CSlaveAddr", "NVStorageDevAddr",
                                        "BaseAddress", "BaseAddressMapping", "RegisterSpacing", "IntrPolarity",
                                        "IntrTrigMode", "IntNumber"}));
    EXPECT_EQ(Value(record, "InterfaceType"), "KCS: Keyboard Controller Style");
    EXPECT_EQ(Value(record, "IPMISpecRev"), "2.0");
    EXPECT_EQ(Value(record, "I2CSlaveAddr"), "20h");
    EXPECT_EQ(Value(record, "NVStorageDevAddr"), "Unavailable");
    EXPECT_EQ(Value(record, "BaseAddress"), "0000000000000CA3h");
    EXPECT_EQ(Value(record, "BaseAddressMapping"), "IO");
    EXPECT_EQ(Value(record, "RegisterSpacing"), "Successive Byte Boundaries");
    EXPECT_EQ(Value(record, "IntrPolarity"), "Active High");
    EXPECT_EQ(Value(record, "IntrTrigMode"), "Level");
    EXPECT_EQ(Value(record, "IntNumber"), "10");

    // Flags 83h are 10000011b. Bits 7-6 are 10b for 16-byte spacing, and bit 3 is clear, so the
    // polarity is left out although bit 1 is set. A storage address of zero is a real address, but
    // an interrupt number of zero is not a real interrupt.
    const XmlObject other = DecodeRecord(Ipmi(0x05, 0x15, 0x00, 0x83, 0x00));
    EXPECT_EQ(Value(other, "InterfaceType"), "Unspecified");
    EXPECT_EQ(Value(other, "IPMISpecRev"), "1.5");
    EXPECT_EQ(Value(other, "NVStorageDevAddr"), "00h");
    EXPECT_EQ(Value(other, "RegisterSpacing"), "16-byte Boundaries");
    EXPECT_EQ(Value(other, "IntrPolarity"), "<absent>");
    EXPECT_EQ(Value(other, "IntNumber"), "Unspecified");
    // With 08h just the validity bit is set, so the clear bits 1 and 0 read as active low and
    // edge.
    EXPECT_EQ(Value(DecodeRecord(Ipmi(0x00, 0, 0, 0x08, 1)), "IntrPolarity"), "Active Low");
    EXPECT_EQ(Value(DecodeRecord(Ipmi(0x00, 0, 0, 0x08, 1)), "IntrTrigMode"), "Edge");
    // C0h sets both spacing bits, the one combination without a spacing of its own.
    EXPECT_EQ(Value(DecodeRecord(Ipmi(0x00, 0, 0, 0xC0, 1)), "RegisterSpacing"), "Reserved");
}

TEST(IpmiDevice, AMemoryMappedBaseAddressKeepsAllSixteenDigits)
{
    // The address 1FEC51000h needs more than 32 bits, so a cut to a double word would lose the
    // leading 1. Its lowest bit is clear, hence the memory mapping.
    const XmlObject record = DecodeRecord(
        Structure(38, 1, {0x04, 0x20, 0x20, 0x00, 0x00, 0x10, 0xC5, 0xFE, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Value(record, "BaseAddress"), "00000001FEC51000h");
    EXPECT_EQ(Value(record, "BaseAddressMapping"), "Memory");
    EXPECT_EQ(Value(record, "InterfaceType"), "SSIF: SMBus System Interface");
}

TEST(PowerSupply, GroupAndStrings)
{
    // The numbers 1 to 7 select the strings in order. The two FFh bytes after them must add no
    // property, which the name list below checks.
    const XmlObject record = DecodeRecord(
        Structure(39, 0x39, {0x01, 1, 2, 3, 4, 5, 6, 7, 0xFF, 0xFF}, {"Left", "PSU", "Maker", "S1", "A1", "M1", "R1"}));
    EXPECT_EQ(record.GetAttribute("name"), "PowerSupplyInfo0039");
    EXPECT_EQ(PropertyNames(record),
              (std::vector<std::string>{"PowerUnitGroup", "Location", "DeviceName", "Manufacturer", "SerialNumber",
                                        "AssetTagNumber", "ModelPartNumber", "RevisionLevel"}));
    EXPECT_EQ(Value(record, "PowerUnitGroup"), "1");
    EXPECT_EQ(Value(record, "PowerUnitGroup", "raw"), "Not available");
    EXPECT_EQ(Value(record, "Location"), "Left");
    EXPECT_EQ(Value(record, "RevisionLevel"), "R1");
}

}  // namespace
