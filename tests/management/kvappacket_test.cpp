// The packet records, the acceptance rules and the status texts.
#include "interfaces/kvappacket.h"

#include <gtest/gtest.h>

namespace {

using namespace kvap;

TEST(KvapRecords, FieldsAreLittleEndianAndUnaligned)
{
    GetStatusReply reply;
    // The field starts at byte 30, which is no multiple of four, and its low byte 0x44 comes
    // first, so bytes 30 to 33 are 44 33 22 11.
    reply.Set<getstatus::HardwareGeneration>(0x11223344u);
    EXPECT_EQ(reply.data()[30], 0x44);
    EXPECT_EQ(reply.data()[33], 0x11);
    I2cPacket request(kI2c);
    // A new packet already carries its length and command; the sequence stays 0 until the sender
    // sets it.
    EXPECT_EQ(request.length(), 57);
    EXPECT_EQ(request.command(), kI2c);
    EXPECT_EQ(request.sequence(), 0);
}

TEST(KvapAcceptance, EachSenderHasItsRule)
{
    // `cmd` with the reply bit is a proper reply, `cmd` alone an echo of the request. Interface
    // takes the echo with another sequence, ControllerMain wants the sequence to match, and
    // Diagnosis refuses the echo. The last two rules accept a foreign sequence.
    constexpr std::uint16_t seq = 0x1234, other = 0x4321, cmd = kI2c, reply = kI2c | kReplyBit;
    const struct {
        ReplyRule rule;
        std::uint16_t sequence, command;
        bool accepted;
    } cases[] = {
        {ReplyRule::Interface, seq, reply, true},
        {ReplyRule::Interface, other, reply, false},
        {ReplyRule::Interface, seq, cmd, true},
        {ReplyRule::Interface, other, cmd, true},
        {ReplyRule::Interface, seq, kIoBits | kReplyBit, false},
        {ReplyRule::ControllerMain, seq, reply, true},
        {ReplyRule::ControllerMain, other, reply, false},
        {ReplyRule::ControllerMain, seq, cmd, true},
        {ReplyRule::ControllerMain, other, cmd, false},
        {ReplyRule::ControllerMain, seq, kIoBits, false},
        {ReplyRule::Diagnosis, seq, reply, true},
        {ReplyRule::Diagnosis, other, reply, false},
        {ReplyRule::Diagnosis, seq, cmd, false},
        {ReplyRule::Diagnosis, other, cmd, false},
        {ReplyRule::PlatformDefinition, other, kIoBits, true},
        {ReplyRule::XmlPassThrough, other, cmd, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AcceptsReply(c.rule, seq, cmd, c.sequence, c.command), c.accepted)
            << static_cast<int>(c.rule) << " seq " << c.sequence << " cmd " << c.command;
}

TEST(KvapAcceptance, LengthMustFitTheBuffer)
{
    // The length sits in the first two bytes, low byte first. It must be at least 8 and at most
    // the buffer: 7 is too short in a buffer of 16, and 8 does not fit in 4.
    std::uint8_t record[16] = {};
    const struct {
        std::uint16_t length;
        std::size_t buffer;
        bool fits;
    } cases[] = {{16, 16, true}, {8, 16, true},       {17, 16, false}, {7, 16, false},
                 {0, 16, false}, {0xFFFF, 16, false}, {8, 4, false}};
    for (const auto& c : cases) {
        StoreLittleEndian(record, c.length);
        EXPECT_EQ(LengthFits(record, c.buffer), c.fits) << c.length << " in " << c.buffer;
    }
}

TEST(KvapSequence, TestsReplaceTheSource)
{
    // The call returns the source it replaces, which is put back before the runtime's generator is
    // tried.
    SequenceSource previous = SetSequenceSource([] { return std::uint16_t{0xBEEF}; });
    EXPECT_EQ(NextSequence(), 0xBEEF);
    SetSequenceSource(previous);
    // The runtime's generator gives 16-bit values that change.
    std::uint16_t first = NextSequence();
    // One draw may repeat the first by chance, so up to twenty are made and a single different one
    // is enough.
    bool changed = false;
    for (int i = 0; i < 20 && !changed; ++i)
        changed = NextSequence() != first;
    EXPECT_TRUE(changed);
}

TEST(KvapStatusTexts, CommandsNameTheirFailures)
{
    // Some tables end in a catch-all text, others return null for a code they do not name, as for
    // 100 and 5 below, so a caller must allow for null.
    EXPECT_STREQ(I2cStatusText(6), "Bad Magic Signature in I2C KVAP Transaction");
    EXPECT_STREQ(I2cStatusText(7), "Unknown Error Returned from I2C KVAP Transaction");
    EXPECT_EQ(DiagnosisI2cStatusText(100), nullptr);
    EXPECT_STREQ(DiagnosisI2cStatusText(105), "No ACK From I2C Device");
    EXPECT_STREQ(DiagnosisI2cStatusText(108), "Missed Stop");
    // 0xFFFFFFFF is -1 seen as an unsigned 32-bit value.
    EXPECT_STREQ(LoopbackStatusText(0xFFFFFFFFu), "bMU Loopback test already running");
    EXPECT_STREQ(LoopbackStatusText(3), "Unknown bMU error");
    EXPECT_STREQ(IoBitsStatusText(3), "IO bits access : failed operation. Try again");
    EXPECT_STREQ(IoBitsStatusText(0), "IO bits access : unknown error");
    EXPECT_STREQ(AssetTagStatusText(-1), "BIOS Interface Timeout\n");
    EXPECT_EQ(AssetTagStatusText(5), nullptr);
}

}  // namespace
