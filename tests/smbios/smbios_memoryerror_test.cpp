// Memory error, out-of-band remote access and boot integrity records.
#include <gtest/gtest.h>

#include "smbios_test_util.h"

using namespace smbiostest;

namespace {

// Appends the value with its low byte first, so 1A2Bh in four bytes becomes 2B 1A 00 00. At most
// eight bytes may be asked for, as the shift must stay below 64.
void PutLittleEndian(std::vector<uint8_t>& f, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        f.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Type 18: type, granularity, operation, syndrome, array address, device address, resolution.
std::vector<uint8_t> Error32(uint8_t errorType, uint32_t syndrome, uint32_t array, uint32_t device, uint32_t resolution)
{
    // Granularity and operation are fixed at the codes for device level and partial write, so the
    // tests vary just the other fields.
    std::vector<uint8_t> f = {errorType, 0x03, 0x05};
    PutLittleEndian(f, syndrome, 4);
    PutLittleEndian(f, array, 4);
    PutLittleEndian(f, device, 4);
    PutLittleEndian(f, resolution, 4);
    return Structure(18, 0x31, f);
}

// Type 33: the addresses are quad words.
std::vector<uint8_t> Error64(uint32_t syndrome, uint64_t array, uint64_t device, uint32_t resolution)
{
    // The syndrome and the resolution stay double words here, and only the two addresses grow to
    // eight bytes.
    std::vector<uint8_t> f = {0x03, 0x02, 0x02};
    PutLittleEndian(f, syndrome, 4);
    PutLittleEndian(f, array, 8);
    PutLittleEndian(f, device, 8);
    PutLittleEndian(f, resolution, 4);
    return Structure(33, 0x33, f);
}

TEST(MemoryError, The32BitLayout)
{
    // 80000000h marks an unknown address or resolution, and a syndrome of zero counts as unknown
    // too. A resolution of FFFFFFFFh is an ordinary value and must print as such.
    const XmlObject record = DecodeRecord(Error32(0x03, 0, 0x80000000u, 0x00001000u, 0xFFFFFFFFu));
    EXPECT_EQ(record.GetAttribute("name"), "memError32BitInfo0031");
    EXPECT_EQ(record.GetAttribute("type"), "18");
    EXPECT_EQ(record.GetAttribute("caption"), "32-Bit Memory Error Info - Type 18");
    EXPECT_EQ(PropertyNames(record),
              (std::vector<std::string>{"errorType", "errorGranularity", "errorOperation", "vendorECCSyndrome",
                                        "memArrayErrAddress", "devErrorAddress", "errorResolution"}));
    EXPECT_EQ(Value(record, "errorType"), "OK");
    EXPECT_EQ(Value(record, "errorGranularity"), "Device Level");
    EXPECT_EQ(Value(record, "errorOperation"), "Partial Write");
    EXPECT_EQ(Value(record, "vendorECCSyndrome"), "Unknown");
    EXPECT_EQ(Value(record, "memArrayErrAddress"), "Unknown");
    EXPECT_EQ(Value(record, "devErrorAddress"), "00001000");
    EXPECT_EQ(Value(record, "errorResolution"), "FFFFFFFFh");

    // 0Fh is one past the last named error type, so the text is "Undetermined" while raw keeps 15.
    // Address zero is a valid address and prints its digits. The syndrome is padded to 16 digits
    // although the field has 32 bits. The marker is now in the device address, to show that both
    // addresses test for it.
    const XmlObject other = DecodeRecord(Error32(0x0F, 0x1A2B, 0, 0x80000000u, 0x80000000u));
    EXPECT_EQ(Value(other, "errorType"), "Undetermined");
    EXPECT_EQ(Value(other, "errorType", "raw"), "15");
    EXPECT_EQ(Value(other, "vendorECCSyndrome"), "0000000000001A2Bh");
    EXPECT_EQ(Value(other, "memArrayErrAddress"), "00000000");
    EXPECT_EQ(Value(other, "devErrorAddress"), "Unknown");
    EXPECT_EQ(Value(other, "errorResolution"), "Unknown");
    EXPECT_EQ(Value(DecodeRecord(Error32(0x00, 0, 0, 0, 0)), "errorType"), "Not available");
}

TEST(MemoryError, The64BitLayoutAndItsMarker)
{
    // For the quad word addresses the marker is 8000000000000000h. The device address differs from
    // it in the lowest bit alone and must print in full. The resolution still uses the 32-bit
    // marker.
    const XmlObject record = DecodeRecord(Error64(7, 0x8000000000000000u, 0x8000000000000001u, 0x80000000u));
    EXPECT_EQ(record.GetAttribute("name"), "memError32BitInfo0033");
    EXPECT_EQ(record.GetAttribute("type"), "33");
    EXPECT_EQ(record.GetAttribute("caption"), "64-Bit Memory Error Info - Type 33");
    EXPECT_EQ(Value(record, "errorGranularity"), "Unknown");
    EXPECT_EQ(Value(record, "vendorECCSyndrome"), "0000000000000007h");
    EXPECT_EQ(Value(record, "memArrayErrAddress"), "Unknown");
    EXPECT_EQ(Value(record, "devErrorAddress"), "8000000000000001");
    EXPECT_EQ(Value(record, "errorResolution"), "Unknown");
    // High double word 80000000h alone is not the marker.
    EXPECT_EQ(Value(DecodeRecord(Error64(0, 0x8000000000000000u | 1u, 0x0000000123456789u, 5)), "memArrayErrAddress"),
              "8000000000000001");
    // The value needs 33 bits, so an address cut to its low half would lose the leading 1.
    EXPECT_EQ(Value(DecodeRecord(Error64(0, 0, 0x0000000123456789u, 5)), "devErrorAddress"), "0000000123456789");
}

TEST(OutOfBandRemoteAccess, ManufacturerAndConnections)
{
    // Bit 0 stands for inbound and bit 1 for outbound connections. FEh is 11111110b, so inbound is
    // disabled and outbound enabled; the six upper bits do not change the text, but raw keeps them
    // as 254.
    const std::pair<uint8_t, const char*> cases[] = {
        {0x01, "Inbound Connection: Enabled, Outbound Connection: Disabled"},
        {0xFE, "Inbound Connection: Disabled, Outbound Connection: Enabled"},
        {0x03, "Inbound Connection: Enabled, Outbound Connection: Enabled"},
    };
    for (auto [byte, text] : cases) {
        const XmlObject record = DecodeRecord(Structure(30, 0x30, {1, byte}, {"Remote Co"}));
        EXPECT_EQ(record.GetAttribute("name"), "outOfBandRemoteAccess0030");
        EXPECT_EQ(Value(record, "remoteAccessMfg"), "Remote Co");
        EXPECT_EQ(Value(record, "remoteAccessConnections"), text);
        EXPECT_EQ(Value(record, "remoteAccessConnections", "raw"), std::to_string(byte));
    }
}

TEST(BootIntegrityServices, TheRecordIsItsHeader)
{
    // The 24 bytes of 55h give the decoder something to read, so that the absence of children
    // shows the body is ignored and not merely empty.
    const XmlObject record = DecodeRecord(Structure(31, 0x1F, std::vector<uint8_t>(24, 0x55)));
    EXPECT_EQ(record.GetAttribute("name"), "bootIntegrityServices001F");
    EXPECT_EQ(record.GetAttribute("caption"), "Boot Integrity Services - Type 31");
    EXPECT_EQ(std::distance(record.ChildrenBegin(), record.ChildrenEnd()), 0);
}

}  // namespace
