// Memory controller and memory module records (tables older than 2.1 only).
#include <gtest/gtest.h>

#include <iterator>

#include "common/smbios/smbiosmemorymodule.h"
#include "smbios_test_util.h"

using namespace smbiostest;

namespace {

// Type 5 with x associated slots: detecting method, correcting capability, interleaves,
// maximum module size, speeds, types, voltage, x, the x handles, then the enabled
// capabilities.
std::vector<uint8_t> Controller(uint8_t capability, uint16_t speeds, uint16_t types, uint8_t slots, uint8_t enabled)
{
    // The eleven fixed bytes fill offsets 04h to 0Eh after the header.
    std::vector<uint8_t> f = {0x06,
                              capability,
                              0x03,
                              0x04,
                              0x0C,
                              static_cast<uint8_t>(speeds),
                              static_cast<uint8_t>(speeds >> 8),
                              static_cast<uint8_t>(types),
                              static_cast<uint8_t>(types >> 8),
                              0x02,
                              slots};
    // Slot handles are words, 0010h, 0011h and so on. They push the enabled capabilities to offset
    // 0Fh + 2 * slots, which is 13h for two slots and 0Fh for none.
    for (uint8_t i = 0; i < slots; ++i)
        f.insert(f.end(), {static_cast<uint8_t>(0x10 + i), 0x00});
    f.push_back(enabled);
    return Structure(5, 0x0005, f);
}

// Builds a type 6 record: string number, bank connections, speed in nanoseconds, the type word
// with its low byte first, installed size, enabled size and error status.
std::vector<uint8_t> Module(uint8_t speed, uint16_t types, uint8_t installed, uint8_t enabled, uint8_t status)
{
    return Structure(
        6, 0x0006,
        {1, 0x12, speed, static_cast<uint8_t>(types), static_cast<uint8_t>(types >> 8), installed, enabled, status},
        {"DIMM A"});
}

TEST(MemoryController, AllPropertiesOfAVersion20Table)
{
    // The version 2.0 is passed because from 2.1 on this record yields nothing. The capability 0Ch
    // sets bits 2 and 3, the speeds 1Ch set bits 2 to 4, and the enabled byte 09h sets bits 0 and
    // 3.
    const XmlObject record = DecodeRecord(Controller(0x0C, 0x001C, 0x0800, 2, 0x09), 2, 0);
    EXPECT_EQ(record.GetAttribute("name"), "memCtrlrInfo0005");
    EXPECT_EQ(
        PropertyNames(record),
        (std::vector<std::string>{"errDetectingMethod", "errCorrectingCapability", "interleaveSupport",
                                  "interleaveCurrent", "maxMemoryModuleSize", "supportedSpeeds", "supportedMemTypes",
                                  "memModuleVolts", "numAssociatedMemorySlots", "enabledErrCorrectingCapabilities"}));
    EXPECT_EQ(Value(record, "errDetectingMethod"), "64-bit ECC");
    // Only the lowest set bit is named.
    EXPECT_EQ(Value(record, "errCorrectingCapability"), "None");
    EXPECT_EQ(Value(record, "errCorrectingCapability", "raw"), "12");
    EXPECT_EQ(Value(record, "interleaveSupport"), "One Way Interleave");
    EXPECT_EQ(Value(record, "interleaveCurrent"), "Two Way Interleave");
    // The size code 0Ch is a power of two in megabytes: 2^12 MB is 4096 MB, or 4 GB.
    EXPECT_EQ(Value(record, "maxMemoryModuleSize"), "4GB");
    // Unlike the capability above, this field names each set bit, from the lowest up.
    EXPECT_EQ(Value(record, "supportedSpeeds"), "70ns, 60ns, 50ns");
    EXPECT_EQ(Value(record, "supportedSpeeds", "raw"), "28");
    EXPECT_EQ(Value(record, "supportedMemTypes"), "SDRAM");
    EXPECT_EQ(Value(record, "supportedMemTypes", "raw"), "2048");
    EXPECT_EQ(Value(record, "memModuleVolts"), "3.3V");
    EXPECT_EQ(Value(record, "numAssociatedMemorySlots"), "0002h");
    // Read after the two slot handles.
    EXPECT_EQ(Value(record, "enabledErrCorrectingCapabilities"), "Other, Single Bit Error Correcting");
}

TEST(MemoryController, ZeroBitFieldsAreLeftOutAndUnnamedBitsShowNotAvailable)
{
    // Version 1.9 has a high minor number but is still older than 2.1, so the major number must be
    // compared first.
    const XmlObject record = DecodeRecord(Controller(0, 0, 0x0001, 0, 0), 1, 9);
    EXPECT_EQ(Value(record, "errCorrectingCapability"), "<absent>");
    EXPECT_EQ(Value(record, "supportedSpeeds"), "<absent>");
    EXPECT_EQ(Value(record, "enabledErrCorrectingCapabilities"), "<absent>");
    EXPECT_EQ(Value(record, "supportedMemTypes"), "Not available");
    EXPECT_EQ(Value(record, "supportedMemTypes", "raw"), "1");
    // A capability whose lowest bit has no name.
    EXPECT_EQ(Value(DecodeRecord(Controller(0x40, 0, 0, 0, 0), 2, 0), "errCorrectingCapability"), "Undetermined");
}

TEST(MemoryControllerAndModule, TablesFrom21OnGetNothingForThem)
{
    // 2.1 is the first version without these records. 3.0 has a minor number below 1, so a test of
    // the minor number alone would let the records through.
    for (auto [major, minor] : {std::pair{2, 1}, std::pair{2, 8}, std::pair{3, 0}}) {
        std::vector<uint8_t> table = Controller(1, 0, 0, 0, 0);
        const std::vector<uint8_t> module = Module(60, 0, 0, 0, 0);
        table.insert(table.end(), module.begin(), module.end());
        // The end-of-table record gives the decoder something to report after the two skipped
        // ones, which shows that it steps over them and does not stop there.
        const std::vector<uint8_t> end = Structure(127, 0x00FF, {});
        table.insert(table.end(), end.begin(), end.end());
        const XmlObject root = Decode(table, major, minor);
        const std::vector<const XmlObject*> records = Records(root);
        ASSERT_EQ(records.size(), 1u) << major << "." << minor;
        EXPECT_EQ(records[0]->GetAttribute("type"), "127");
        // The root has no other child, so the skipped records leave no empty element behind.
        EXPECT_EQ(std::distance(root.ChildrenBegin(), root.ChildrenEnd()), 1);
    }
}

TEST(MemoryModule, PropertiesOfAVersion20Table)
{
    // Installed size 87h has bit 7 set for a double bank, and the code 7 below it gives 2^7, or
    // 128 MB. Enabled size 7Eh is a special code and not a size, so its text has no bank part. The
    // status 06h sets bits 1 and 2, but the text names just one condition while raw keeps 6.
    const XmlObject record = DecodeRecord(Module(60, 0x0220, 0x87, 0x7E, 0x06), 2, 0);
    EXPECT_EQ(record.GetAttribute("name"), "memModuleInfo0006");
    EXPECT_EQ(PropertyNames(record),
              (std::vector<std::string>{"socketDesignation", "bankConnections", "currentMemSpeed", "currentMemType",
                                        "installedMemSize", "enabledMemSize", "errStatus"}));
    EXPECT_EQ(Value(record, "socketDesignation"), "DIMM A");
    EXPECT_EQ(Value(record, "bankConnections"), "0012h");
    EXPECT_EQ(Value(record, "currentMemSpeed"), "60ns");
    EXPECT_EQ(Value(record, "currentMemSpeed", "raw"), "60");
    EXPECT_EQ(Value(record, "currentMemType"), "EDO, DIMM");
    EXPECT_EQ(Value(record, "installedMemSize"), "double-bank connection, Size Value 128MB");
    EXPECT_EQ(Value(record, "enabledMemSize"), "Installed but not enabled");
    EXPECT_EQ(Value(record, "errStatus"), "Correctable Errors Received");
    EXPECT_EQ(Value(record, "errStatus", "raw"), "6");

    // Zero speed and zero types leave their properties out. A status of 08h sets a bit without a
    // name, so the property stays and reads "Undetermined".
    const XmlObject quiet = DecodeRecord(Module(0, 0, 0, 0, 0x08), 2, 0);
    EXPECT_EQ(Value(quiet, "currentMemSpeed"), "<absent>");
    EXPECT_EQ(Value(quiet, "currentMemType"), "<absent>");
    EXPECT_EQ(Value(quiet, "errStatus"), "Undetermined");
}

TEST(MemorySizes, CodesAndModuleSizeBytes)
{
    // Code n stands for 2^n MB, shown in GB from code 10 on: code 40 is 2^30 GB. Code 73 gives
    // 2^63 GB, the largest power of two that 64 bits can hold, so 74 is the first code refused.
    // Zero means unknown and not 1 MB.
    const std::pair<uint8_t, const char*> sizes[] = {
        {0, "Unknown"},       {3, "8MB"},
        {9, "512MB"},         {10, "1GB"},
        {11, "2GB"},          {12, "4GB"},
        {40, "1073741824GB"}, {73, "9223372036854775808GB"},
        {74, "Undetermined"}, {255, "Undetermined"},
    };
    for (auto [code, text] : sizes)
        EXPECT_EQ(FormatMemorySize(code), text) << int{code};
    // Bit 7 is the bank flag and the lower seven bits are the size code. The special codes 7Dh,
    // 7Eh and 7Fh are matched without the flag, so FFh reads the same as 7Fh, and FDh is 7Dh with
    // the flag set. For 00h the bank is still named although the size is unknown.
    const std::pair<uint8_t, const char*> modules[] = {
        {0x87, "double-bank connection, Size Value 128MB"},
        {0x00, "single-bank connection, Size Value Unknown"},
        {0x7F, "Not installed"},
        {0xFF, "Not installed"},
        {0xFD, "Not determinable"},
        {0x7E, "Installed but not enabled"},
    };
    for (auto [byte, text] : modules)
        EXPECT_EQ(FormatMemoryModuleSize(byte), text) << int{byte};
}

}  // namespace
