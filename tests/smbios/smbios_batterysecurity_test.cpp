// Portable battery, system reset, hardware security and power control records.
#include <gtest/gtest.h>

#include "common/smbios/smbiosbatterysecurity.h"
#include "smbios_test_util.h"

using namespace smbiostest;

namespace {

// Type 22 of the given length: five strings, chemistry, capacity 1130h, voltage, SBDS
// version string, maximum error, SBDS serial and date, SBDS chemistry string, the
// multiplier and the OEM double word.
std::vector<uint8_t> Battery(std::size_t length, uint8_t chemistry, uint8_t multiplier, uint16_t capacity = 0x1130)
{
    // The bytes follow the structure's field order from offset 4, and words are stored low byte
    // first, so capacity 1130h goes in as 30 11. The values 1 to 5, the 6 and the second 7 are
    // string numbers; the first 7 is the maximum error. Moving an entry shifts every field after
    // it.
    std::vector<uint8_t> f = {1,
                              2,
                              3,
                              4,
                              5,
                              chemistry,
                              static_cast<uint8_t>(capacity),
                              static_cast<uint8_t>(capacity >> 8),
                              0x3C,
                              0x2D,
                              6,
                              7,
                              0x0B,
                              0x07,
                              0x49,
                              0x4E,
                              7,
                              multiplier,
                              0x78,
                              0x56,
                              0x34,
                              0x12};
    // The length counts the four header bytes, which Structure is not given here. 1Ah keeps all 22
    // bytes, 15h keeps 17 and so loses the multiplier and the OEM double word, and 10h keeps 12,
    // ending at the maximum error.
    f.resize(length - 4);
    return Structure(22, 0x24, f, {"Front", "LGC", "2019", "123", "01AV478", "03.01", "LiP"});
}

TEST(PortableBattery, AllFieldsOfAWholeRecord)
{
    const XmlObject record = DecodeRecord(Battery(0x1A, 0x08, 0x02));
    EXPECT_EQ(record.GetAttribute("name"), "portableBattery0024");
    // Comparing whole vectors fixes the order of the properties as well as their presence, so an
    // added, dropped or moved property fails here.
    EXPECT_EQ(PropertyNames(record),
              (std::vector<std::string>{"batteryLocation", "batteryManufacturer", "batteryMfgDate", "batterySerialNo",
                                        "batteryDevName", "deviceChemistry", "designCapacity", "designVoltage",
                                        "sbdsVersion", "batteryDataMaxError", "sbdsSerialNo", "sbdsMfgDate",
                                        "sbdsDevChemistry", "designCapacityMultiplier", "oemSpecific"}));
    EXPECT_EQ(Value(record, "batteryLocation"), "Front");
    EXPECT_EQ(Value(record, "batteryDevName"), "01AV478");
    EXPECT_EQ(Value(record, "deviceChemistry"), "Lithium Polymer");
    EXPECT_EQ(Value(record, "deviceChemistry", "raw"), "8");
    // The capacity is shown already multiplied, 1130h times 2, though the multiplier lies near the
    // end of the record and is also listed as a property of its own.
    EXPECT_EQ(Value(record, "designCapacity"), "2260h");
    EXPECT_EQ(Value(record, "designVoltage"), "2D3Ch");
    EXPECT_EQ(Value(record, "sbdsVersion"), "03.01");
    EXPECT_EQ(Value(record, "batteryDataMaxError"), "7 percent");
    EXPECT_EQ(Value(record, "sbdsSerialNo"), "070Bh");
    // The date word is expected as plain hex, not split into day, month and year.
    EXPECT_EQ(Value(record, "sbdsMfgDate"), "4E49h");
    EXPECT_EQ(Value(record, "sbdsDevChemistry"), "LiP");
    EXPECT_EQ(Value(record, "designCapacityMultiplier"), "0002h");
    EXPECT_EQ(Value(record, "oemSpecific"), "12345678h");
}

TEST(PortableBattery, CapacityMultiplierAndChemistryCodes)
{
    // At length 15h the multiplier argument of 2 is cut off by the resize, and the capacity must
    // stay 1130h rather than become 0 or 2260h. In the last case DEA8h times 0Ah is 57000 times
    // 10, or 570000, which is 8B290h: five digits, so the product must be computed and printed
    // wider than a word.
    const struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* capacity;
    } cases[] = {
        {"multiplier 1", Battery(0x1A, 1, 0x01), "1130h"},
        {"multiplier 2", Battery(0x1A, 1, 0x02), "2260h"},
        {"no multiplier byte: length 15h", Battery(0x15, 1, 0x02), "1130h"},
        // A product past 16 bits keeps its top digits.
        {"product above FFFFh", Battery(0x1A, 1, 0x0A, 0xDEA8), "8B290h"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Value(DecodeRecord(c.bytes), "designCapacity"), c.capacity) << c.what;
    // Code 0 has its own text, distinct from a code past the table: 8 is still named in the test
    // above, while 9 is "Undetermined" and keeps its number in raw.
    EXPECT_EQ(Value(DecodeRecord(Battery(0x1A, 0x00, 1)), "deviceChemistry"), "Not available");
    const XmlObject unknown = DecodeRecord(Battery(0x1A, 0x09, 1));
    EXPECT_EQ(Value(unknown, "deviceChemistry"), "Undetermined");
    EXPECT_EQ(Value(unknown, "deviceChemistry", "raw"), "9");
}

// At length 10h the multiplier is listed as zero, yet the capacity is not multiplied by that zero.
// A lacking string number also reads as 0, which gives "Not available".
TEST(PortableBattery, AShortRecordShowsItsMissingFieldsAsZero)
{
    const XmlObject record = DecodeRecord(Battery(0x10, 1, 2));
    EXPECT_EQ(Value(record, "designCapacity"), "1130h");
    EXPECT_EQ(Value(record, "sbdsSerialNo"), "0000h");
    EXPECT_EQ(Value(record, "sbdsDevChemistry"), "Not available");
    EXPECT_EQ(Value(record, "designCapacityMultiplier"), "0000h");
    EXPECT_EQ(Value(record, "oemSpecific"), "00000000h");
}

TEST(AutomaticSystemReset, CapabilitiesTextAndCounters)
{
    // Bit 0 is the enabled flag, bits 1-2 the boot option, bits 3-4 the option on limit and bit 5
    // the watchdog. 2Bh is 00101011, giving 1, 01, 01 and 1. DEh is 11011110, giving 0, 11, 11 and
    // 0; its two top bits are set and must not change the text.
    const std::pair<uint8_t, const char*> capabilities[] = {
        {0x2B,
         "System Reset Enabled, Boot Option: Operating System, Boot Option on Limit: Operating System, "
         "Watchdog Timer Present"},
        {0x00,
         "System Reset Disabled, Boot Option: Unknown, Boot Option on Limit: Unknown, "
         "Watchdog Timer Not Present"},
        {0xDE,
         "System Reset Disabled, Boot Option: Do Not Reboot, Boot Option on Limit: Do Not Reboot, "
         "Watchdog Timer Not Present"},
    };
    for (auto [byte, text] : capabilities) {
        const XmlObject record = DecodeRecord(Structure(23, 0x17, {byte, 0xFF, 0xFF, 2, 0, 3, 0, 4, 0}));
        EXPECT_EQ(Value(record, "resetCapabilities"), text);
        // to_string promotes the byte to int, so raw is compared as a decimal number and covers
        // all eight bits, including those the text leaves out.
        EXPECT_EQ(Value(record, "resetCapabilities", "raw"), std::to_string(byte));
        // FFFFh must come out as an ordinary hex word, with no special text for it.
        EXPECT_EQ(Value(record, "resetCount"), "FFFFh");
        EXPECT_EQ(Value(record, "resetLimit"), "0002h");
        EXPECT_EQ(Value(record, "resetTimerInterval"), "0003h");
        EXPECT_EQ(Value(record, "resetTimeout"), "0004h");
        EXPECT_EQ(record.GetAttribute("name"), "autoSystemReset0017");
    }
}

TEST(HardwareSecurity, FourStatusFieldsInOneText)
{
    // C6h is 11 00 01 10, four two-bit fields that the text lists from the low end up: 2 is Not
    // Implemented, 1 is Enabled, 0 is Disabled and 3 is Unknown. All four codes therefore appear
    // once.
    const XmlObject record = DecodeRecord(Structure(24, 0x18, {0xC6}));
    EXPECT_EQ(record.GetAttribute("name"), "hardwareSecurity0018");
    EXPECT_EQ(Value(record, "hardwareSecuritySettings"),
              "Front Panel Reset Status: Not Implemented, Administrator Password Status: Enabled, "
              "Keyboard Password Status: Disabled, Power-on Password Status: Unknown");
    EXPECT_EQ(Value(record, "hardwareSecuritySettings", "raw"), "198");
}

TEST(SystemPowerControls, ScheduleAsBcdPairs)
{
    const XmlObject record = DecodeRecord(Structure(25, 0x19, {0x12, 0x31, 0x23, 0x59, 0x00}));
    EXPECT_EQ(record.GetAttribute("name"), "systemPowerControls0019");
    EXPECT_EQ(Value(record, "nextScheduledPowerOn"), "12/31/23/59/00");
    // Each half of the byte is added to the character '0' without a range check, so Fh gives '?'
    // and Ah gives ':'. A separator of 0 adds nothing, which is how the last pair of a schedule
    // ends without a slash.
    EXPECT_EQ(FormatBcdByte(0xFF, 0), "??");
    EXPECT_EQ(FormatBcdByte(0x1A, 0), "1:");
    EXPECT_EQ(FormatBcdByte(0x07, '/'), "07/");
}

}  // namespace
