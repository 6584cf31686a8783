// A packet round trip through the simulated management processor for every command.
#include <cstring>

#include <gtest/gtest.h>

#include "common/management/tkrcilibrary.h"
#include "interfaces/kvapguards.h"
#include "interfaces/kvappacket.h"
#include "simprocessor.h"

namespace {

using namespace kvap;

// The script the fixture's tests share; their expected numbers come from these lines. Order
// matters: `i2c-busy` has to follow the line of the device it names. `platdef-list-page 2` makes
// the list of three records come in two pages.
const char kMachine[] = R"(
device management-processor
  io-bits 1 7 0x5a
  i2c-registers 2 0xa0 00 11 22 33
  i2c-eeprom 3 0xa4 wide.eeprom wide-low-first
  i2c-registers 1 0x50 00
  i2c-busy 1 0x50 1
  i2c-power 5 0x58 0x10 0x1234
  eeprom 01 02 03
  loopback 0 1 10 9 1 0
  login "admin" "s3cret" 7 2 0x1f
  asset-tag "TAG-1"
  platdef-version 2 5
  platdef-record 4 0x0101 aa bb
  platdef-record 9 0x0202 cc
  platdef-record 4 0x0303 dd
  platdef-list-page 2
  xml-reply 0 "<part/>"
end
)";

// Sets up the simulated machine and an initialised channel library for each test, so a tag, EEPROM
// byte or patch written by one test is built afresh for the next.
class ProcessorModel : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests use the model and the
    // library without checking them again.
    void SetUp() override
    {
        sim_ = UseMachine(kMachine);
        ASSERT_NE(sim_.model, nullptr);
        ASSERT_EQ(library_.Initialize(), 0u);
    }

    // One request and its reply on a channel of its own; the receive status.
    template <typename Request, typename Reply>
    std::uint32_t RoundTrip(Request& request, Reply& reply)
    {
        // Opening and closing a channel here keeps a reply from being left over for the next
        // request.
        TkrCiHandle handle = nullptr;
        EXPECT_EQ(library_.Create(handle, nullptr), 0u);
        request.SetSequence(0x4242);
        // Starts as a failure, so a Send that never writes the status is noticed.
        std::uint32_t status = 1;
        // The packet goes out at its full record size, which is why the XML request, sent at its
        // actual length, does not use this helper.
        library_.Send(handle, request.data(), request.size(), status);
        EXPECT_EQ(status, 0u);
        library_.Recv(handle, reply.data(), reply.size(), status, nullptr);
        EXPECT_EQ(library_.Close(handle), 0u);
        // The reply's header is looked at only if the receive succeeded; otherwise the buffer may
        // hold an earlier reply, as the tests reuse theirs.
        if (status == 0) {
            EXPECT_EQ(reply.sequence(), 0x4242);
            EXPECT_EQ(reply.command(), request.command() | kReplyBit);
            EXPECT_TRUE(LengthFits(reply.data(), reply.size()));
        }
        // This is the status of the transport. A command that the processor refuses still returns
        // 0 here and reports its own error inside the reply, so the tests check both.
        return status;
    }

    // Builds a request with a valid guard. The bytes to write come first and usually begin with
    // the register index, after which `reads` bytes are asked for.
    I2cPacket I2c(std::uint8_t engine, std::uint8_t address, std::vector<std::uint8_t> writes, std::uint8_t reads)
    {
        I2cPacket p(kI2c);
        std::memcpy(p.template Area<i2c::kGuard, 8>(), kGuardA, 8);
        p.Set<i2c::Address>(address);
        p.Set<i2c::Engine>(engine);
        // The count is stored as given while at most 32 bytes are copied, so a list of 33 makes a
        // packet with a count that is too high without running over the data area.
        p.Set<i2c::WriteCount>(static_cast<std::uint8_t>(writes.size()));
        p.Set<i2c::ReadCount>(reads);
        std::copy(writes.begin(), writes.begin() + static_cast<long>(std::min<std::size_t>(writes.size(), 32)),
                  p.template Area<i2c::kData, 32>());
        return p;
    }

    SimProcessor sim_;
    TkrciLibrary library_{TkrciPath()};
};

TEST_F(ProcessorModel, ResetUsersChecksItsConfirmation)
{
    ResetUsersRequest request(kResetUsers);
    ResetUsersReply reply;
    ASSERT_EQ(RoundTrip(request, reply), 0u);
    // The confirmation area has not been filled in yet, so the reset is refused with status 1.
    EXPECT_EQ(reply.Get<Status>(), 1u);
    std::memcpy(request.Area<resetusers::kConfirmation, 8>(), kResetConfirmation, 8);
    ASSERT_EQ(RoundTrip(request, reply), 0u);
    EXPECT_EQ(reply.Get<Status>(), 0u);
}

TEST_F(ProcessorModel, XmlPassThroughAnswersItsScript)
{
    // Eight bytes of header and the three characters of the text: the packet's length is 11.
    XmlPartRequest request(kXmlPart, 8 + 3);
    std::memcpy(request.Area<8, 3>(), "<a>", 3);
    TkrCiHandle handle = nullptr;
    ASSERT_EQ(library_.Create(handle, nullptr), 0u);
    std::uint32_t status = 1;
    // length() and not size(): the packet ends with its text rather than with the record.
    library_.Send(handle, request.data(), request.length(), status);
    XmlPartReply reply;
    const std::uint32_t received = library_.Recv(handle, reply.data(), reply.size(), status, nullptr);
    ASSERT_EQ(status, 0u);
    EXPECT_EQ(reply.Get<xmlpart::ErrorCode>(), 0u);
    // The text starts at byte 12 and is delimited by the count received, not by a terminator: 19
    // bytes received leave the 7 of `<part/>`.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.data()) + 12, received - 12), "<part/>");
    library_.Send(handle, request.data(), request.length(), status);
    library_.Recv(handle, reply.data(), reply.size(), status, nullptr);
    EXPECT_NE(reply.Get<xmlpart::ErrorCode>(), 0u);  // the script is spent
    library_.Close(handle);
}

TEST_F(ProcessorModel, OwnEepromReadWriteAndGuards)
{
    EepromRequest read(kEepromBlock);
    // The guard depends on the form of the request: guard B belongs here, guard A to the
    // controller's form below, although both carry the same command.
    std::memcpy(read.Area<eeprom::kGuard, 8>(), kGuardB, 8);
    read.Set<eeprom::Operation>(eeprom::kRead);
    EepromReply reply;
    ASSERT_EQ(RoundTrip(read, reply), 0u);
    EXPECT_EQ(reply.Get<Status>(), 0u);
    // The block begins at byte 12 of the reply, so bytes 12 and 14 are the first and third of the
    // scripted 01 02 03.
    EXPECT_EQ(reply.data()[12], 1);
    EXPECT_EQ(reply.data()[14], 3);

    // Copied from the read request, so the guard is already in place.
    EepromRequest write = read;
    write.Set<eeprom::Operation>(eeprom::kWrite);
    // The last of the block's 128 bytes, which shows that the write covers the block to its end.
    write.Area<eeprom::kInterfaceBlock, 128>()[127] = 0x77;
    ASSERT_EQ(RoundTrip(write, reply), 0u);
    EXPECT_EQ(sim_.model->OwnEeprom()[127], 0x77);

    ControllerEepromRequest controller(kEepromBlock);
    std::memcpy(controller.Area<eeprom::kGuard, 8>(), kGuardB, 8);  // the controller's form takes guard A
    ASSERT_EQ(RoundTrip(controller, reply), 0u);
    // Status 6 is the refusal of a wrong guard, as with the I2C command.
    EXPECT_EQ(reply.Get<Status>(), 6u);
    std::memcpy(controller.Area<eeprom::kGuard, 8>(), kGuardA, 8);
    controller.Area<eeprom::kControllerBlock, 128>()[0] = 0x99;
    ASSERT_EQ(RoundTrip(controller, reply), 0u);
    EXPECT_EQ(reply.Get<Status>(), 0u);
    EXPECT_EQ(sim_.model->OwnEeprom()[0], 0x99);
}

TEST_F(ProcessorModel, I2cDevicesAndTheirStatuses)
{
    I2cPacket reply;
    // Writes register index 1 and reads two bytes. The registers hold 00 11 22 33, so 11 and 22
    // come back, starting at byte 25 of the reply.
    I2cPacket read = I2c(2, 0xa0, {1}, 2);
    ASSERT_EQ(RoundTrip(read, reply), 0u);
    EXPECT_EQ(reply.Get<Status>(), 0u);
    EXPECT_EQ(reply.Get<i2c::ReadCount>(), 2);
    EXPECT_EQ(reply.data()[25], 0x11);
    EXPECT_EQ(reply.data()[26], 0x22);

    // The first byte is the register index, 3, and the second the value stored there.
    I2cPacket write = I2c(2, 0xa0, {3, 0xee}, 0);
    ASSERT_EQ(RoundTrip(write, reply), 0u);
    EXPECT_EQ((*sim_.model->I2cBytes(2, 0xa0))[3], 0xee);

    // A wide EEPROM address, low byte first: 0x0005.
    I2cPacket wide = I2c(3, 0xa4, {0x05, 0x00}, 1);
    ASSERT_EQ(RoundTrip(wide, reply), 0u);
    // The byte at offset 5 of wide.eeprom. Taken high byte first, the same two bytes would have
    // meant offset 0x0500.
    EXPECT_EQ(reply.data()[25], 0x15);

    // One request for each status from 1 to 5. Both counts are one above the limit of 32.
    const struct {
        const char* what;
        I2cPacket request;
        std::uint32_t status;
    } failures[] = {
        {"busy once", I2c(1, 0x50, {0}, 1), 1},
        {"engine out of range", I2c(9, 0x50, {0}, 1), 2},
        {"no device", I2c(2, 0xa2, {0}, 1), 3},
        {"read count", I2c(2, 0xa0, {0}, 33), 4},
        {"write count", I2c(2, 0xa0, std::vector<std::uint8_t>(33, 0), 0), 5},
    };
    // Each case is copied because RoundTrip writes the sequence into the request it is given.
    for (auto f : failures) {
        ASSERT_EQ(RoundTrip(f.request, reply), 0u) << f.what;
        EXPECT_EQ(reply.Get<Status>(), f.status) << f.what;
    }
    I2cPacket badGuard = I2c(2, 0xa0, {0}, 1);
    // Engine, address and counts are valid here, so the cleared guard is the one reason for status
    // 6.
    std::memset(badGuard.Area<i2c::kGuard, 8>(), 0, 8);
    ASSERT_EQ(RoundTrip(badGuard, reply), 0u);
    EXPECT_EQ(reply.Get<Status>(), 6u);
    I2cPacket afterBusy = I2c(1, 0x50, {0}, 1);
    // The device was scripted to be busy once, and the first row of the table used that up. Moved
    // ahead of the loop, this request would get the busy status instead.
    ASSERT_EQ(RoundTrip(afterBusy, reply), 0u);
    EXPECT_EQ(reply.Get<Status>(), 0u);
}

TEST_F(ProcessorModel, PowerControllerAnswersWithAChecksum)
{
    // The second byte makes the written bytes add up to zero: 0x10 + 0xF0 = 0x100. Three bytes are
    // read, the two of the word and its checksum.
    I2cPacket request = I2c(5, 0x58, {0x10, 0xF0}, 3);
    I2cPacket reply;
    ASSERT_EQ(RoundTrip(request, reply), 0u);
    EXPECT_EQ(reply.data()[25], 0x34);
    EXPECT_EQ(reply.data()[26], 0x12);
    // The word 0x1234 arrives as 34 12, which add up to 0x46, so the checksum byte must be 0xBA to
    // bring the low eight bits to zero.
    EXPECT_EQ((reply.data()[25] + reply.data()[26] + reply.data()[27]) & 0xFF, 0);
}

TEST_F(ProcessorModel, LoopbackLoginCliAndIoBits)
{
    LoopbackRequest loop(kLoopback);
    std::memcpy(loop.Area<loopback::kGuard, 8>(), kGuardA, 8);
    // Asks for the 10 packets of the script, which reports 9 of them received and 1 bad.
    loop.Set<loopback::Packets>(10);
    LoopbackReply loopReply;
    ASSERT_EQ(RoundTrip(loop, loopReply), 0u);
    EXPECT_EQ(loopReply.Get<loopback::Running>(), 1u);
    EXPECT_EQ(loopReply.Get<loopback::Received>(), 9u);
    EXPECT_EQ(loopReply.Get<loopback::Bad>(), 1u);

    LoginRequest login(kLogin);
    std::memcpy(login.Area<login::kUser, 5>(), "admin", 5);
    std::memcpy(login.Area<login::kPassword, 6>(), "s3cret", 6);
    LoginReply loginReply;
    ASSERT_EQ(RoundTrip(login, loginReply), 0u);
    EXPECT_EQ(loginReply.Get<login::ErrorCode>(), 0u);
    EXPECT_EQ(loginReply.Get<login::Handle>(), 7u);
    EXPECT_EQ(loginReply.Get<login::PrivilegeMask>(), 0x1fu);
    // Changing one letter to its capital is enough to be refused: the comparison respects case.
    login.Area<login::kPassword, 1>()[0] = 'S';
    ASSERT_EQ(RoundTrip(login, loginReply), 0u);
    EXPECT_NE(loginReply.Get<login::ErrorCode>(), 0u);

    CliRequest cli(kCliConfiguration);
    CliReply cliReply;
    ASSERT_EQ(RoundTrip(cli, cliReply), 0u);
    EXPECT_EQ(cliReply.Get<Status>(), 0u);

    IoBitsPacket io(kIoBits);
    io.Set<iobits::Operation>(iobits::kMemId);
    io.Set<iobits::Index>(7);
    IoBitsPacket ioReply;
    ASSERT_EQ(RoundTrip(io, ioReply), 0u);
    EXPECT_EQ(ioReply.Get<iobits::IoStatus>(), 0u);
    EXPECT_EQ(ioReply.Get<iobits::Value>(), 0x5a);
    // The script has a value for index 7 and none for 8, which gives status 2.
    io.Set<iobits::Index>(8);
    ASSERT_EQ(RoundTrip(io, ioReply), 0u);
    EXPECT_EQ(ioReply.Get<iobits::IoStatus>(), 2u);
    // The index is still the unknown 8, yet the status becomes 1: the operation is judged before
    // the index.
    io.Set<iobits::Operation>(6);
    ASSERT_EQ(RoundTrip(io, ioReply), 0u);
    EXPECT_EQ(ioReply.Get<iobits::IoStatus>(), 1u);
}

TEST_F(ProcessorModel, AssetTagWriteReadAndLock)
{
    // Copies the tag without its terminator. The area holds 36 bytes, so a longer tag must not be
    // passed.
    auto tagRequest = [](std::uint32_t function, const char* tag) {
        AssetTagRequest r(kAssetTag);
        r.Set<assettag::Signature>(kAssetTagSignature);
        r.Set<assettag::Function>(function);
        std::memcpy(r.Area<assettag::kRequestTag, 36>(), tag, std::strlen(tag));
        return r;
    };
    AssetTagReply reply;
    AssetTagRequest write = tagRequest(assettag::kWriteTag, "NEW-TAG");
    ASSERT_EQ(RoundTrip(write, reply), 0u);
    EXPECT_EQ(reply.Get<assettag::FunctionSuccessful>(), 1u);
    AssetTagRequest read = tagRequest(assettag::kReadTag, "");
    ASSERT_EQ(RoundTrip(read, reply), 0u);
    // The comparison reads up to a zero byte, so it also shows that nothing of an earlier text
    // follows the new tag.
    EXPECT_STREQ(reinterpret_cast<const char*>(reply.Area<assettag::kReplyTag, 36>()), "NEW-TAG");

    // The lock uses the tag's command with a record of its own layout; the function field tells
    // the processor which is meant.
    AssetLockRequest lock(kAssetTag);
    lock.Set<assettag::Signature>(kAssetTagSignature);
    lock.Set<assettag::Function>(assettag::kLock);
    lock.Set<assettag::RequestLock>(1);
    AssetLockReply lockReply;
    ASSERT_EQ(RoundTrip(lock, lockReply), 0u);
    EXPECT_EQ(lockReply.Get<assettag::ReplyLock>(), 1u);
    AssetTagRequest refused = tagRequest(assettag::kWriteTag, "LATE");
    ASSERT_EQ(RoundTrip(refused, reply), 0u);
    // The refusal is reported in the reply, while the round trip itself succeeds.
    EXPECT_EQ(reply.Get<assettag::FunctionSuccessful>(), 0u);
    EXPECT_EQ(sim_.model->AssetTag(), "NEW-TAG");

    AssetTagRequest unsigned_ = tagRequest(assettag::kReadTag, "");
    // The function is a valid read, so the missing signature alone brings the error -2.
    unsigned_.Set<assettag::Signature>(0);
    ASSERT_EQ(RoundTrip(unsigned_, reply), 0u);
    EXPECT_EQ(reply.Get<assettag::ErrorCode>(), -2);
}

TEST_F(ProcessorModel, PlatformDefinitionTableListRecordAndPatch)
{
    // One request is reused throughout, and a field keeps its value until it is set again; each
    // step therefore sets just what differs from the one before.
    PlatDefRequest request(kPlatformDefinition);
    PlatDefReply reply;
    request.Set<platdef::SubCommand>(platdef::kTableData);
    request.Set<platdef::DataLength>(112);
    ASSERT_EQ(RoundTrip(request, reply), 0u);
    PlatDefTableHeader header;
    std::memcpy(header.data(), reply.Area<platdef::kData, 112>(), header.size());
    EXPECT_EQ(header.Get<platdefheader::MajorVersion>(), 2);
    EXPECT_EQ(header.Get<platdefheader::MinorVersion>(), 5);
    EXPECT_EQ(header.Get<platdefheader::RecordCount>(), 3u);
    // The 112-byte header, three records of 16 bytes and a 16-byte end record make 176. The record
    // count of 3 leaves the end record out.
    EXPECT_EQ(header.Get<platdefheader::TotalSize>(), 112u + 3 * 16 + 16);

    // The records follow the header, 16 bytes each here; the end record last.
    request.Set<platdef::DataLength>(32);
    // Offset 128 skips the header and the first record, so the second one, type 9 with id 0x0202,
    // starts the reply's data at byte 32.
    request.Set<platdef::TableOffset>(112 + 16);
    ASSERT_EQ(RoundTrip(request, reply), 0u);
    EXPECT_EQ(reply.data()[32], 9);
    EXPECT_EQ(reply.data()[33], 1);
    EXPECT_EQ(LoadLittleEndian<std::uint16_t>(reply.data() + 34), 0x0202);
    // Offset 160 lies behind the three records, where the end record stands.
    request.Set<platdef::TableOffset>(112 + 48);
    ASSERT_EQ(RoundTrip(request, reply), 0u);
    EXPECT_EQ(reply.data()[32], platdef::kEndOfTable);

    request.Set<platdef::SubCommand>(platdef::kRecordList);
    request.Set<platdef::Index>(0);
    ASSERT_EQ(RoundTrip(request, reply), 0u);
    EXPECT_EQ(reply.Get<platdef::EntryCount>(), 2);
    // A page holds two entries, so the list goes on at index 2; the caller passes this value back
    // until it gets kNoMoreEntries.
    EXPECT_EQ(reply.Get<platdef::NextIndex>(), 2);
    request.Set<platdef::Index>(2);
    ASSERT_EQ(RoundTrip(request, reply), 0u);
    EXPECT_EQ(reply.Get<platdef::EntryCount>(), 1);
    EXPECT_EQ(reply.Get<platdef::NextIndex>(), platdef::kNoMoreEntries);
    EXPECT_EQ(LoadLittleEndian<std::uint16_t>(reply.data() + 34), 0x0303);

    request.Set<platdef::SubCommand>(platdef::kPatch);
    request.Set<platdef::DataLength>(6);
    request.Set<platdef::PatchCount>(1);
    PlatDefPatch patch;
    patch.Set<platdefpatch::RecordId>(0x0101);
    // The kind takes the top four bits and the offset the low twelve, here 5.
    patch.Set<platdefpatch::KindOffset>(static_cast<std::uint16_t>(platdefpatch::kWriteByte << 12 | 5));
    patch.Set<platdefpatch::First>(0x42);
    std::memcpy(request.Area<platdef::kData, 6>(), patch.data(), patch.size());
    ASSERT_EQ(RoundTrip(request, reply), 0u);
    EXPECT_EQ(reply.Get<Status>(), 0u);

    request.Set<platdef::SubCommand>(platdef::kOneRecord);
    // For a single record the index field carries the record's id, not its position as in the
    // list.
    request.Set<platdef::Index>(0x0101);
    ASSERT_EQ(RoundTrip(request, reply), 0u);
    EXPECT_EQ(reply.data()[32 + 4], 0xaa);
    // The record's data follows its first four bytes, so aa is at offset 4 and the patch at offset
    // 5 has turned bb into 42.
    EXPECT_EQ(reply.data()[32 + 5], 0x42);
    request.Set<platdef::Index>(0x0999);
    ASSERT_EQ(RoundTrip(request, reply), 0u);
    EXPECT_NE(reply.Get<Status>(), 0u);
}

TEST(ProcessorModelDescription, BadLinesNameTheirLine)
{
    const char* cases[] = {
        "  i2c-busy 1 0x50 2\n",  // no such device yet
        "  fault sometimes 1\n",  // unknown fault
        "  i2c-eeprom 1 0x50 missing.bin\n",
        "  frobnicate 1\n",
        "  i2c-eeprom 1 0x50 wide.eeprom sideways\n",
        "  asset-tag \"0123456789012345678901234567890123456\"\n",
    };
    for (const char* extra : cases) {
        const std::string text = std::string("device management-processor\n") + extra + "end\n";
        try {
            ParseMachineDescription("bad.machine", text, "");
            ADD_FAILURE() << "accepted: " << extra;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("bad.machine:2"), std::string::npos) << e.what();
        }
    }
}

// The XML answers a block scripts are held until answered, so their number and their
// texts together are bounded however the lines spread them.
TEST(ProcessorModelDescription, ScriptedXmlAnswersAreBoundedInAll)
{
    const std::string full(2048, 'x');
    std::string manyTexts;
    for (int i = 0; i < 33; ++i)
        manyTexts += "  xml-replies 1000 0 \"" + full + "\"\n";
    // The count is taken over the whole block: 60000 and 40000 make exactly 100000 and pass, while
    // a single answer more fails on the line that adds it.
    const struct {
        std::string lines;
        const char* failingLine;  // null: accepted
    } cases[] = {
        {"  xml-replies 100000 0\n", nullptr},
        {"  xml-replies 60000 0\n  xml-replies 40000 1\n", nullptr},
        {"  xml-replies 60000 0\n  xml-replies 40001 1\n", "bad.machine:3"},
        {"  xml-replies 100000 0\n  xml-reply 1\n", "bad.machine:3"},
        {manyTexts, "bad.machine:34"},
    };
    for (const auto& c : cases) {
        // The trace shows the first 60 characters, since the longest case runs to tens of
        // thousands.
        SCOPED_TRACE(c.lines.substr(0, 60));
        const std::string text = "device management-processor\n" + c.lines + "end\n";
        try {
            ParseMachineDescription("bad.machine", text, "");
            EXPECT_EQ(c.failingLine, nullptr) << "accepted";
        } catch (const std::exception& e) {
            ASSERT_NE(c.failingLine, nullptr) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.failingLine), std::string::npos) << e.what();
        }
    }
}

}  // namespace
