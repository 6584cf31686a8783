// The scan-chain switch document from the configuration's rules and the simulated
// processor's I/O bits.
#include "common/management/scanchainswitches.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "common/foundation/xmlobject.h"
#include "simprocessor.h"

namespace {

// Byte 0 has no Operation, and the tests feed it through the "io-bits 1 0" line; byte 1 carries
// Operation="GPI" and is fed through "io-bits 2 1". Bit 3 of byte 0 is live and takes its state
// from the port byte of "io-bits 2 5" instead of from byte 0. Key "0" is the entry that matches
// the simulated machine.
const char kRules[] = R"(<sysconf>
  <SYSTEM key="0"><ScanChain>
    <Byte number="0" Class="CPLD Straps">
      <Bit number="0" PropertyName="Switch" PropertyValue0="Off" PropertyValue1="On"/>
      <Bit number="6:4" PropertyName="High first" PropertyValue2="two" PropertyValue5="five"/>
      <Bit number="4:6" PropertyName="Low first" PropertyValue2="two" PropertyValue5="five"/>
      <Bit number="3" method="GPI" IOport="1205" bitshift="3" PropertyName="Live"/>
    </Byte>
    <Byte number="1" Class="Other" Operation="GPI"/>
  </ScanChain></SYSTEM>
</sysconf>)";

// Each test in a directory of its own, where the configuration is read.
class ScanChainSwitches : public ::testing::Test {
protected:
    // The process id keeps test programs running side by side apart. Tests within one process
    // reuse the same name, which works because TearDown removes the directory each time.
    void SetUp() override
    {
        directory_ = std::filesystem::temp_directory_path() / ("scanchain-" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory_);
        // Saved before the change of directory, since TearDown needs somewhere to return to.
        previous_ = std::filesystem::current_path();
        // A fatal failure here skips the test body, so no test reads a sysconf.xml from some other
        // directory.
        ASSERT_EQ(::chdir(directory_.c_str()), 0);
    }
    void TearDown() override
    {
        // Leaves the directory before deleting it. Otherwise the process would stand in a
        // directory that is gone, and current_path() in the next SetUp would throw.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(directory_);
    }

    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // code under test opens the file.
    void WriteRules(const std::string& text) { std::ofstream(directory_ / "sysconf.xml") << text; }

    // ioBits goes in as whole lines, each with its own indentation and line break, because "end"
    // follows directly. The firmware's major number is fixed at 1; only the minor varies.
    static std::string Processor(unsigned generation, unsigned minor, const std::string& ioBits)
    {
        return "device management-processor\n  generation " + std::to_string(generation) + "\n  firmware 1 " +
               std::to_string(minor) + "\n" + ioBits + "end\n";
    }

    std::filesystem::path directory_;
    std::filesystem::path previous_;
};

// Bits 6 to 4 of 0xa5 (1010 0101) are 010, which is 2 read from either end, so both field
// spellings show "two". Bit 0 is 1 and picks PropertyValue1.
TEST_F(ScanChainSwitches, BitsFieldsAndLivePortsOfEachByte)
{
    WriteRules(kRules);
    UseMachine(Processor(3, 30, "  io-bits 1 0 0xa5\n  io-bits 2 5 0x08\n  io-bits 2 1 0x0f\n"));
    const XmlObject data(dvmGetScanChainSwitchData());
    EXPECT_EQ(data.GetAttribute("name"), "scanChainData");
    EXPECT_EQ(data.GetAttribute("caption"), "Maintenance Switch Data");
    EXPECT_EQ(data.GetAttribute("techDetail"), "1");
    const XmlObject* byte = data.SelectFirst("structure[@name='scanChain0']");
    ASSERT_NE(byte, nullptr);
    EXPECT_EQ(byte->GetAttribute("caption"), "CPLD Straps");
    EXPECT_EQ(byte->GetProperty("bit0"), "On");
    EXPECT_EQ(byte->GetProperty("bit6:4"), "two");
    EXPECT_EQ(byte->GetProperty("bit4:6"), "two");
    // Bit 3 of 0xa5 is 0, so ON can only come from the port byte 0x08. Without PropertyValue texts
    // a live bit shows ON or OFF in capitals.
    EXPECT_EQ(byte->GetProperty("bit3"), "ON");
    EXPECT_EQ(byte->GetProperty("scanChainByteValue"), "0x25");  // CPLD on generation 3: bit 7 cleared
    const XmlObject* second = data.SelectFirst("structure[@name='scanChain1']");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetProperty("scanChainByteValue"), "0x0F");
}

// Byte 0 is complete in the document before byte 1 is tried, so the failed read costs only byte
// 1's structure; the root keeps its attributes.
TEST_F(ScanChainSwitches, AFailureHalfWayKeepsTheBytesBefore)
{
    WriteRules(kRules);
    UseMachine(Processor(3, 30, "  io-bits 1 0 0xa5\n  io-bits 2 5 0x08\n"));  // byte 1 cannot be read
    const XmlObject data(dvmGetScanChainSwitchData());
    EXPECT_NE(data.SelectFirst("structure[@name='scanChain0']"), nullptr);
    EXPECT_EQ(data.SelectFirst("structure[@name='scanChain1']"), nullptr);
    EXPECT_EQ(data.GetAttribute("name"), "scanChainData");
}

// The same 0xa5 that generation 3 shows as 0x25 keeps its bit 7 here, although the class is again
// "CPLD Straps".
TEST_F(ScanChainSwitches, GenerationTwoShowsTheWholeByte)
{
    WriteRules(kRules);
    UseMachine(Processor(2, 30, "  io-bits 1 0 0xa5\n  io-bits 2 5 0x00\n  io-bits 2 1 0x0f\n"));
    const XmlObject data(dvmGetScanChainSwitchData());
    const XmlObject* byte = data.SelectFirst("structure[@name='scanChain0']");
    ASSERT_NE(byte, nullptr);
    EXPECT_EQ(byte->GetProperty("scanChainByteValue"), "0xA5");
    EXPECT_EQ(byte->GetProperty("bit3"), "OFF");
}

struct LiveBit {
    const char* name;
    // Hexadecimal text without a prefix: "b" is a shift of 11.
    const char* bitshift;
    const char* port;
    const char* shown;
};

class ScanChainLiveBits : public ScanChainSwitches, public ::testing::WithParamInterface<LiveBit> {};

// Byte 0 itself is 0x00, so ON can only come from the port. The shifts past 7 are paired with port
// bytes that would give ON if only the low three bits counted: 11 would become 3, which is set in
// 0x08, and 8 would become 0, set in 0xff. They must show OFF.
TEST_P(ScanChainLiveBits, ALiveBitIsTheBitAtItsShiftOfThePortsByte)
{
    const LiveBit& c = GetParam();
    WriteRules(std::string(R"(<sysconf><SYSTEM key="0"><ScanChain><Byte number="0" Class="Straps">)") +
               R"(<Bit number="3" method="GPI" IOport="1205" bitshift=")" + c.bitshift +
               R"(" PropertyName="Live"/></Byte></ScanChain></SYSTEM></sysconf>)");
    UseMachine(Processor(3, 30, std::string("  io-bits 1 0 0x00\n  io-bits 2 5 ") + c.port + "\n"));
    const XmlObject data(dvmGetScanChainSwitchData());
    const XmlObject* byte = data.SelectFirst("structure[@name='scanChain0']");
    ASSERT_NE(byte, nullptr);
    EXPECT_EQ(byte->GetProperty("bit3"), c.shown);
}

// A byte has no bit 8 or above, whatever the low bits of the shift would pick.
INSTANTIATE_TEST_SUITE_P(
    Shifts, ScanChainLiveBits,
    ::testing::Values(LiveBit{"bit3_set", "3", "0x08", "ON"}, LiveBit{"bit3_clear", "3", "0xf7", "OFF"},
                      LiveBit{"bit7_set", "7", "0x80", "ON"}, LiveBit{"shift11", "b", "0x08", "OFF"},
                      LiveBit{"shift8", "8", "0xff", "OFF"}, LiveBit{"shift_all_ones", "ffffffff", "0xff", "OFF"}),
    [](const auto& param) { return std::string(param.param.name); });

// Having no rules for the system is not an error: the named root still comes back, only without
// structures. Compare the firmware case below, where the root itself is empty.
TEST_F(ScanChainSwitches, NoEntryForThisSystem)
{
    WriteRules("<sysconf><SYSTEM key=\"1234\"/></sysconf>");
    UseMachine(Processor(3, 30, ""));
    const XmlObject data(dvmGetScanChainSwitchData());
    EXPECT_EQ(data.GetAttribute("name"), "scanChainData");
    EXPECT_TRUE(data.ChildrenNamed("structure").empty());
}

TEST_F(ScanChainSwitches, WithoutIoBitsAccessOrProcessorTheRootIsEmpty)
{
    // Valid rules are in place, so the empty result comes from the firmware and not from a missing
    // file.
    WriteRules(kRules);
    UseMachine(Processor(2, 29, "  io-bits 1 0 0xa5\n"));  // firmware before 1.30
    EXPECT_TRUE(XmlObject(dvmGetScanChainSwitchData()).IsEmpty());
}

// Needs no rules file. The second argument supplies the number in the name and caption; the value
// is decimal, 0x81 being 129, with only bits 0 and 7 set.
TEST_F(ScanChainSwitches, OneByteDescription)
{
    UseMachine(Processor(3, 30, "  io-bits 4 2 0x81\n"));
    const XmlObject byte(dvmGetScanChainByte(4, 2));
    EXPECT_EQ(byte.GetAttribute("name"), "scanChain2");
    EXPECT_EQ(byte.GetAttribute("caption"), "Scan Chain Byte 2");
    EXPECT_EQ(byte.GetAttribute("value"), "129");
    EXPECT_EQ(byte.GetProperty("bit0"), "1");
    EXPECT_EQ(byte.GetProperty("bit1"), "0");
    EXPECT_EQ(byte.GetProperty("bit7"), "1");
    EXPECT_TRUE(dvmIsBmuDriverLoaded());
}

}  // namespace
