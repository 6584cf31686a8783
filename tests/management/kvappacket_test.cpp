// The packet records, the acceptance rules and the status texts.
#include "common/management/kvappacket.h"

#include <gtest/gtest.h>

namespace {

using namespace kvap;

TEST(KvapRecords, SizesAreTheProtocols)
{
    const struct {
        const char* record;
        std::size_t size, expected;
    } cases[] = {
        {"0x0002 request", GetStatusRequest::kSize, 8},   {"0x0002 reply", GetStatusReply::kSize, 100},
        {"0x0017 request", ResetUsersRequest::kSize, 16}, {"0x0017 reply", ResetUsersReply::kSize, 12},
        {"0x0043 request", XmlPartRequest::kSize, 2056},  {"0x0043 reply", XmlPartReply::kSize, 2060},
        {"0x0070 request", EepromRequest::kSize, 148},    {"0x0070 reply", EepromReply::kSize, 140},
        {"0x0070 controller", ControllerEepromRequest::kSize, 144},
        {"0x0072", I2cPacket::kSize, 57},                 {"0x0077 request", LoopbackRequest::kSize, 24},
        {"0x0077 reply", LoopbackReply::kSize, 32},       {"0x0078 request", LoginRequest::kSize, 268},
        {"0x0078 reply", LoginReply::kSize, 24},          {"0x0084 request", CliRequest::kSize, 20},
        {"0x0084 reply", CliReply::kSize, 12},            {"0x0088", IoBitsPacket::kSize, 28},
        {"0x0110 tag request", AssetTagRequest::kSize, 84}, {"0x0110 tag reply", AssetTagReply::kSize, 88},
        {"0x0110 lock request", AssetLockRequest::kSize, 52}, {"0x0110 lock reply", AssetLockReply::kSize, 56},
        {"0x0200 request", PlatDefRequest::kSize, 4032},  {"0x0200 reply", PlatDefReply::kSize, 4122},
        {"table header", PlatDefTableHeader::kSize, 112}, {"patch", PlatDefPatch::kSize, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.size, c.expected) << c.record;
}

TEST(KvapRecords, FieldsSitAtTheirOffsets)
{
    const struct {
        const char* field;
        std::size_t offset, expected;
    } cases[] = {
        {"length", Length::offset, 0}, {"sequence", Sequence::offset, 2}, {"command", Command::offset, 4},
        {"reserved", Reserved::offset, 6}, {"status", Status::offset, 8},
        {"firmware version", getstatus::FirmwareVersion::offset, 16},
        {"generation", getstatus::HardwareGeneration::offset, 30}, {"board class", getstatus::BoardClass::offset, 68},
        {"status flag", getstatus::StatusFlag::offset, 70}, {"application", getstatus::Application::offset, 71},
        {"eeprom operation", eeprom::Operation::offset, 16}, {"i2c address", i2c::Address::offset, 20},
        {"i2c engine", i2c::Engine::offset, 22}, {"i2c writes", i2c::WriteCount::offset, 23},
        {"i2c reads", i2c::ReadCount::offset, 24}, {"i2c data", i2c::kData, 25},
        {"loopback mode", loopback::Mode::offset, 16}, {"loopback bad", loopback::Bad::offset, 24},
        {"loopback discard", loopback::Discarded::offset, 28}, {"login user", login::kUser, 12},
        {"login password", login::kPassword, 140}, {"login mask", login::PrivilegeMask::offset, 20},
        {"io operation", iobits::Operation::offset, 8}, {"io index", iobits::Index::offset, 12},
        {"io status", iobits::IoStatus::offset, 20}, {"io value", iobits::Value::offset, 27},
        {"tag function", assettag::Function::offset, 28}, {"tag text", assettag::kRequestTag, 48},
        {"tag successful", assettag::FunctionSuccessful::offset, 48}, {"tag read", assettag::kReplyTag, 52},
        {"tag function supported", assettag::FunctionSupported::offset, 36},
        {"platdef sub-command", platdef::SubCommand::offset, 12}, {"platdef offset", platdef::TableOffset::offset, 20},
        {"platdef index", platdef::Index::offset, 28}, {"platdef count", platdef::EntryCount::offset, 30},
        {"header record count", platdefheader::RecordCount::offset, 72},
        {"header total size", platdefheader::TotalSize::offset, 76},
        {"patch kind", platdefpatch::KindOffset::offset, 2}, {"patch second", platdefpatch::Second::offset, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.offset, c.expected) << c.field;
}

TEST(KvapRecords, FieldsAreLittleEndianAndUnaligned)
{
    GetStatusReply reply;
    reply.Set<getstatus::HardwareGeneration>(0x11223344u);
    EXPECT_EQ(reply.data()[30], 0x44);
    EXPECT_EQ(reply.data()[33], 0x11);
    I2cPacket request(kI2c);
    EXPECT_EQ(request.length(), 57);
    EXPECT_EQ(request.command(), kI2c);
    EXPECT_EQ(request.sequence(), 0);
}

TEST(KvapAcceptance, EachSenderHasItsRule)
{
    constexpr std::uint16_t seq = 0x1234, other = 0x4321, cmd = kI2c, reply = kI2c | kReplyBit;
    const struct {
        ReplyRule rule;
        std::uint16_t sequence, command;
        bool accepted;
    } cases[] = {
        {ReplyRule::Interface, seq, reply, true},        {ReplyRule::Interface, other, reply, false},
        {ReplyRule::Interface, seq, cmd, true},          {ReplyRule::Interface, other, cmd, true},
        {ReplyRule::Interface, seq, kIoBits | kReplyBit, false},
        {ReplyRule::ControllerMain, seq, reply, true},   {ReplyRule::ControllerMain, other, reply, false},
        {ReplyRule::ControllerMain, seq, cmd, true},     {ReplyRule::ControllerMain, other, cmd, false},
        {ReplyRule::ControllerMain, seq, kIoBits, false},
        {ReplyRule::Diagnosis, seq, reply, true},        {ReplyRule::Diagnosis, other, reply, false},
        {ReplyRule::Diagnosis, seq, cmd, false},         {ReplyRule::Diagnosis, other, cmd, false},
        {ReplyRule::PlatformDefinition, other, kIoBits, true}, {ReplyRule::XmlPassThrough, other, cmd, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AcceptsReply(c.rule, seq, cmd, c.sequence, c.command), c.accepted)
            << static_cast<int>(c.rule) << " seq " << c.sequence << " cmd " << c.command;
}

TEST(KvapAcceptance, LengthMustFitTheBuffer)
{
    std::uint8_t record[16] = {};
    const struct {
        std::uint16_t length;
        std::size_t buffer;
        bool fits;
    } cases[] = {{16, 16, true}, {8, 16, true}, {17, 16, false}, {7, 16, false}, {0, 16, false}, {0xFFFF, 16, false},
                 {8, 4, false}};
    for (const auto& c : cases) {
        StoreLittleEndian(record, c.length);
        EXPECT_EQ(LengthFits(record, c.buffer), c.fits) << c.length << " in " << c.buffer;
    }
}

TEST(KvapSequence, TestsReplaceTheSource)
{
    SequenceSource previous = SetSequenceSource([] { return std::uint16_t{0xBEEF}; });
    EXPECT_EQ(NextSequence(), 0xBEEF);
    SetSequenceSource(previous);
    // The runtime's generator gives 16-bit values that change.
    std::uint16_t first = NextSequence();
    bool changed = false;
    for (int i = 0; i < 20 && !changed; ++i)
        changed = NextSequence() != first;
    EXPECT_TRUE(changed);
}

TEST(KvapStatusTexts, CommandsNameTheirFailures)
{
    EXPECT_STREQ(I2cStatusText(6), "Bad Magic Signature in I2C KVAP Transaction");
    EXPECT_STREQ(I2cStatusText(7), "Unknown Error Returned from I2C KVAP Transaction");
    EXPECT_EQ(DiagnosisI2cStatusText(100), nullptr);
    EXPECT_STREQ(DiagnosisI2cStatusText(105), "No ACK From I2C Device");
    EXPECT_STREQ(DiagnosisI2cStatusText(108), "Missed Stop");
    EXPECT_STREQ(LoopbackStatusText(0xFFFFFFFFu), "bMU Loopback test already running");
    EXPECT_STREQ(LoopbackStatusText(3), "Unknown bMU error");
    EXPECT_STREQ(IoBitsStatusText(3), "IO bits access : failed operation. Try again");
    EXPECT_STREQ(IoBitsStatusText(0), "IO bits access : unknown error");
    EXPECT_STREQ(AssetTagStatusText(-1), "BIOS Interface Timeout\n");
    EXPECT_EQ(AssetTagStatusText(5), nullptr);
}

}  // namespace
