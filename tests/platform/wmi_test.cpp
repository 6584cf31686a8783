/*
 * Tests a small WMI-like query layer and the provider that answers the SMBIOS raw table query from
 * sysfs-style files. Providers are registered under a namespace and query; a WmiClass connects to
 * a namespace, runs the query, steps through the objects with Next and reads properties of the
 * current one. One fixture registers two made-up objects, the other builds SMBIOS files from a
 * dump. Registrations outlive a single test, so both fixtures undo theirs in TearDown.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <unistd.h>

#include "common/platform/smbioswmiprovider.h"
#include "common/platform/wmiclass.h"
#include "testpaths.h"

namespace {

namespace fs = std::filesystem;

const char kTestNamespace[] = "\\\\.\\root\\pcitest";
const char kTestQuery[] = "select * from PciTest_Things";

// A provider of two objects under a test namespace, removed again at the end.
class WmiClassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The provider fills the result list and returns 0 for success. The first object holds one
        // property for each kind of value or edge case; the second exists so that Next has
        // somewhere to go.
        RegisterWmiProvider(kTestNamespace, kTestQuery, [](std::vector<WmiObject>& results) {
            WmiObject first;
            first["Byte"] = WmiValue::Scalar(0x1234);  // read as 8 bits: 0x34
            first["Int"] = WmiValue::Scalar(0xFFFFFFFF);
            first["Float"] = WmiValue::Scalar(std::bit_cast<std::uint32_t>(1.5f));
            first["Double"] = WmiValue::Scalar(std::bit_cast<std::uint64_t>(-2.25));
            first["Flag"] = WmiValue::Scalar(0x10000);  // the 16-bit boolean is clear
            first["Name"] = WmiValue::Text("riser");
            // 1024 characters leave no room for the terminator in the 1024-character buffer used
            // below.
            first["Long"] = WmiValue::Text(std::string(1024, 'x'));
            first["Data"] = WmiValue::Bytes({1, 2, 3, 4});
            first["Empty"] = WmiValue::Array({});
            // The first element does not fit 16 bits: 0x10001 is read back as 1.
            first["Words"] = WmiValue::Array({0x10001, 2});
            first["Nothing"] = WmiValue::Null();
            WmiObject second;
            second["Byte"] = WmiValue::Scalar(9);
            results = {first, second};
            return 0u;
        });
    }
    // Registering a null provider removes the entry.
    void TearDown() override { RegisterWmiProvider(kTestNamespace, kTestQuery, nullptr); }
};

TEST(WmiConnection, UnknownNamespaceStaysUnconnected)
{
    WmiClass wmi("\\\\.\\root\\nosuch");
    EXPECT_FALSE(wmi.IsConnected());
    // Without a connection the query gives 1, unlike the general failure that a connected object
    // returns for a query nobody answers.
    EXPECT_EQ(wmi.ExecQuery(kSmbiosWmiQuery), 1u);
    EXPECT_EQ(wmi.Next(), 0u);
    std::uint8_t value = 5;
    EXPECT_EQ(wmi.GetProperty("Size", value), kWmiGeneralFailure);
    EXPECT_EQ(value, 5);
}

TEST_F(WmiClassTest, NamespaceAndQueryFormsMatch)
{
    for (const char* nameSpace : {kTestNamespace, "root\\PCITEST", "//./root/pcitest"}) {
        WmiClass wmi(nameSpace);
        ASSERT_TRUE(wmi.IsConnected()) << nameSpace;
        // Queries match regardless of case, and a run of spaces or tabs counts as one blank, with
        // trailing blanks dropped.
        EXPECT_EQ(wmi.ExecQuery("SELECT  *\tFROM pcitest_things "), 0u);
        EXPECT_EQ(wmi.Next(), 1u);
    }
    WmiClass wmi(kTestNamespace);
    EXPECT_EQ(wmi.ExecQuery("select * from Other"), kWmiGeneralFailure);
    EXPECT_EQ(wmi.Next(), 0u);
    // Without its blanks this is the registered query, so the failure comes from its length of
    // 1028 characters.
    EXPECT_EQ(wmi.ExecQuery(std::string(kTestQuery) + std::string(1000, ' ')), kWmiGeneralFailure);
    EXPECT_FALSE(WmiClass(std::string(1025, 'n')).IsConnected());
}

TEST_F(WmiClassTest, NextWalksTheResults)
{
    WmiClass wmi(kTestNamespace);
    std::uint8_t byte = 0;
    // A query alone selects nothing: Next has to be called before the first object can be read.
    EXPECT_EQ(wmi.GetProperty("Byte", byte), kWmiGeneralFailure);  // nothing current yet
    ASSERT_EQ(wmi.ExecQuery(kTestQuery), 0u);
    ASSERT_EQ(wmi.Next(), 1u);
    // Property names ignore case as well.
    EXPECT_EQ(wmi.GetProperty("byte", byte), 0u);
    // The output type sets the width: 0x1234 read into 8 bits keeps the low byte, 0x34.
    EXPECT_EQ(byte, 0x34);
    ASSERT_EQ(wmi.Next(), 1u);
    EXPECT_EQ(wmi.GetProperty("Byte", byte), 0u);
    EXPECT_EQ(byte, 9);
    EXPECT_EQ(wmi.Next(), 0u);
    // Stepping past the last object leaves none current, so its old values cannot be read by
    // mistake.
    EXPECT_EQ(wmi.GetProperty("Byte", byte), kWmiGeneralFailure);
}

TEST_F(WmiClassTest, TypedReadsTakeThePayloadAsItStands)
{
    WmiClass wmi(kTestNamespace);
    ASSERT_EQ(wmi.ExecQuery(kTestQuery), 0u);
    ASSERT_EQ(wmi.Next(), 1u);
    std::int32_t signedValue = 0;
    std::uint32_t unsignedValue = 0;
    EXPECT_EQ(wmi.GetProperty("Int", signedValue), 0u);
    // The same 32 bits, 0xFFFFFFFF, read as -1 or as 4294967295 depending on the output type; no
    // range check or conversion takes place.
    EXPECT_EQ(signedValue, -1);
    EXPECT_EQ(wmi.GetProperty("Int", unsignedValue), 0u);
    EXPECT_EQ(unsignedValue, 0xFFFFFFFFu);
    // The value getters work on the property read last, here still "Int", whose low 16 bits are
    // also -1.
    EXPECT_EQ(wmi.GetShortValue(), -1);

    // ReadProperty loads the payload without converting it; the getter that follows decides how
    // the bits are read, so it must suit the property.
    ASSERT_EQ(wmi.ReadProperty("Float"), 0u);
    EXPECT_EQ(wmi.GetFloatValue(), 1.5f);
    ASSERT_EQ(wmi.ReadProperty("Double"), 0u);
    EXPECT_EQ(wmi.GetDoubleValue(), -2.25);
    EXPECT_EQ(wmi.GetRawValue(), std::bit_cast<std::uint64_t>(-2.25));
    ASSERT_EQ(wmi.ReadProperty("Flag"), 0u);
    // Only the low 16 bits count for a boolean, so 0x10000 is false although the payload is not
    // zero.
    EXPECT_FALSE(wmi.GetBoolValue());
    ASSERT_EQ(wmi.ReadProperty("Byte"), 0u);
    EXPECT_TRUE(wmi.GetBoolValue());

    ASSERT_EQ(wmi.ReadProperty("Name"), 0u);
    char buffer[1024];
    // The returned length includes the terminator: five letters and one zero.
    EXPECT_EQ(wmi.GetTextValue(buffer), 6u);
    EXPECT_STREQ(buffer, "riser");
    EXPECT_EQ(wmi.GetTextValue(), "riser");
    ASSERT_EQ(wmi.ReadProperty("Long"), 0u);
    // Text that does not fit gives length 0 rather than a shortened copy, and the string form
    // returns empty for it too.
    EXPECT_EQ(wmi.GetTextValue(buffer), 0u);
    EXPECT_EQ(wmi.GetTextValue(), "");
}

TEST_F(WmiClassTest, MissingAndNullPropertiesFailAndLeaveTheOutput)
{
    WmiClass wmi(kTestNamespace);
    ASSERT_EQ(wmi.ExecQuery(kTestQuery), 0u);
    ASSERT_EQ(wmi.Next(), 1u);
    std::int32_t value = 0;
    // A good read comes first, so that the object holds an old payload of -1. The output is then
    // set to 77, which shows whether a failed read hands out that payload or a zero.
    ASSERT_EQ(wmi.GetProperty("Int", value), 0u);
    value = 77;
    EXPECT_EQ(wmi.GetProperty("NoSuchProperty", value), kWmiGeneralFailure);
    EXPECT_EQ(wmi.GetProperty("Nothing", value), kWmiGeneralFailure);
    EXPECT_EQ(wmi.GetProperty(std::string(1025, 'I'), value), kWmiGeneralFailure);
    EXPECT_EQ(value, 77);
}

TEST_F(WmiClassTest, ArraysCopyNoMoreThanTheBufferHolds)
{
    WmiClass wmi(kTestNamespace);
    ASSERT_EQ(wmi.ExecQuery(kTestQuery), 0u);
    ASSERT_EQ(wmi.Next(), 1u);
    // The nines mark untouched bytes: with room for 3, the fourth data byte must not be written.
    std::uint8_t bytes[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(wmi.GetProperty("Data", bytes, 3), 0u);
    EXPECT_EQ(std::vector<int>(bytes, bytes + 6), (std::vector<int>{1, 2, 3, 9, 9, 9}));

    std::uint16_t words[3] = {5, 5, 5};
    EXPECT_EQ(wmi.GetArrayProperty(L"Words", words, 3), 0u);
    // Two elements were available for three places, so the last place keeps its 5.
    EXPECT_EQ(std::vector<int>(words, words + 3), (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(wmi.GetArrayProperty(L"Empty", words, 3), 0u);
    EXPECT_EQ(words[0], 7);
    words[0] = 0;
    // A text property is not an array, so this read fails and leaves the buffer alone.
    EXPECT_EQ(wmi.GetArrayProperty(L"Name", words, 3), kWmiGeneralFailure);
    EXPECT_EQ(wmi.GetArrayProperty(L"W\u00f6rds", words, 3), kWmiGeneralFailure);
    EXPECT_EQ(words[0], 0);
    // The first call moves to the second object and the next one past it, so nothing is current
    // for the read below.
    wmi.Next();
    wmi.Next();
    EXPECT_EQ(wmi.GetArrayProperty(L"Words", words, 3), kWmiGeneralFailure);
}

// sysfs-shaped directories made from a real dump: its 32-byte 2.x entry point, then
// the structure table the entry point's address field points at.
class SysfsSmbiosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ifstream in(fs::path(TestDataDir("smbios")) / "SuperMicro-X9DBL.bin", std::ios::binary);
        dump.assign(std::istreambuf_iterator<char>(in), {});
        // Guarantees that the address bytes at 0x18 to 0x1B can be indexed.
        ASSERT_GT(dump.size(), 0x20u);
        // The address is stored low byte first: bytes 20 00 00 00 give 0x20. The top byte is
        // widened to unsigned before the shift, because a value of 0x80 or more shifted by 24
        // would not fit a signed int.
        std::uint32_t address =
            dump[0x18] | dump[0x19] << 8 | dump[0x1A] << 16 | static_cast<std::uint32_t>(dump[0x1B]) << 24;
        // In the dump the address serves as an offset into the file, so it must lie inside it.
        ASSERT_LT(address, dump.size());
        table.assign(dump.begin() + address, dump.end());
        dir = fs::temp_directory_path() / ("pcitest-dmi-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        // The test replaces the provider under the real SMBIOS namespace, so the one with the
        // default directory is put back for later tests.
        RegisterWmiProvider(kSmbiosWmiNamespace, kSmbiosWmiQuery, SysfsSmbiosProvider());
        fs::remove_all(dir);
    }

    void Write(const char* name, const std::vector<std::uint8_t>& bytes)
    {
        // The temporary stream is closed at the end of the statement, so the whole file is on hand
        // when a provider reads it.
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    std::vector<std::uint8_t> dump;
    std::vector<std::uint8_t> table;
    fs::path dir;
};

TEST_F(SysfsSmbiosTest, AnswersTheRawTableQueryThroughWmiClass)
{
    // 31 bytes are enough here, as the version is read from offsets 6 and 7.
    Write("smbios_entry_point", std::vector<std::uint8_t>(dump.begin(), dump.begin() + 0x1F));
    Write("DMI", table);
    RegisterWmiProvider(kSmbiosWmiNamespace, kSmbiosWmiQuery, SysfsSmbiosProvider(dir.string()));

    WmiClass wmi(kSmbiosWmiNamespace);
    ASSERT_EQ(wmi.ExecQuery(kSmbiosWmiQuery), 0u);
    ASSERT_EQ(wmi.Next(), 1u);
    std::uint32_t size = 0;
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    ASSERT_EQ(wmi.GetProperty("Size", size), 0u);
    ASSERT_EQ(wmi.GetProperty("SmbiosMajorVersion", major), 0u);
    ASSERT_EQ(wmi.GetProperty("SmbiosMinorVersion", minor), 0u);
    EXPECT_EQ(size, table.size());
    EXPECT_EQ(major, 2);
    EXPECT_EQ(minor, 7);
    std::vector<std::uint8_t> data(size);
    ASSERT_EQ(wmi.GetProperty("SMBiosData", data.data(), data.size()), 0u);
    EXPECT_EQ(data, table);
    // The whole table comes as one object, so there is no second one.
    EXPECT_EQ(wmi.Next(), 0u);
}

TEST_F(SysfsSmbiosTest, MissingOrUnknownTablesFail)
{
    std::vector<WmiObject> results;
    WmiProvider provider = SysfsSmbiosProvider(dir.string());
    EXPECT_EQ(provider(results), kWmiGeneralFailure);  // nothing there
    Write("DMI", table);
    // The table is now present, so the unknown anchor alone must cause the failure.
    Write("smbios_entry_point", {'_', 'D', 'M', 'I', '_', 0, 0, 0, 0, 0});
    EXPECT_EQ(provider(results), kWmiGeneralFailure);
    EXPECT_TRUE(results.empty());
}

TEST(SmbiosEntryPoint, VersionOfBothAnchors)
{
    // After "_SM_" the version is at offsets 6 and 7, after "_SM3_" at 7 and 8. An entry that ends
    // before the minor number is rejected, and both outputs then keep their zeros even if the
    // major number was there.
    struct Case {
        std::vector<std::uint8_t> entry;
        bool known;
        int major;
        int minor;
    } cases[] = {
        {{'_', 'S', 'M', '_', 0xC2, 0x1F, 2, 7}, true, 2, 7},
        {{'_', 'S', 'M', '3', '_', 0x00, 0x18, 3, 2, 0}, true, 3, 2},
        {{'_', 'S', 'M', '_', 0xC2, 0x1F, 2}, false, 0, 0},  // cut short
        {{'_', 'S', 'M', '3', '_', 0, 0, 3}, false, 0, 0},
        {{'_', 'D', 'M', 'I', '_', 0, 0, 2, 4}, false, 0, 0},
    };
    for (const Case& c : cases) {
        std::uint8_t major = 0;
        std::uint8_t minor = 0;
        EXPECT_EQ(SmbiosEntryPointVersion(c.entry, major, minor), c.known);
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
    }
}

}  // namespace
