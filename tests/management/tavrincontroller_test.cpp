// The management-processor controller: set-up from its description, the I/O base, bus
// selection, persistence and the main channel against the simulated processor.
#include "common/management/tavrincontroller.h"

#include <gtest/gtest.h>

#include "common/foundation/classregistry.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/ptstream.h"
#include "common/foundation/xmlobject.h"
#include "simprocessor.h"
#include "support/buildlibraries.h"
#include "support/elements.h"

namespace {

// A bMU 3 function (maker's vendor id, device 0x3306) at 00:05.0 with the BARs given.
std::string Machine(const std::string& bars, const std::string& processor = "")
{
    // Configuration bytes are stored low byte first, so "06 33" reads as 0x3306. The BARs start at
    // offset 0x10, four bytes each. Port 0xe810 starts at 0xff, which lets the tests see which
    // bits a bus selection clears. Lines in `processor` must end with a line break, because "end"
    // follows them.
    return "function 00:05.0\n  bytes 0x00 0a 1f 06 33\n  bytes 0x10 " + bars +
           "\nend\nport 0xe810 1 0xff\ndevice management-processor\n  generation 3\n  firmware 2 0\n" + processor +
           "end\n";
}

// Read low byte first this is 0x0000E801. Bit 0 marks an I/O BAR and is not part of the address,
// which leaves the base 0xE800.
const char kIoBar0[] = "01 e8 00 00";

void LoadSibling()
{
    LoadBuiltLibraries();
    LoadFromBuild({"lib/libkestu_dl.so"});
}

// Attribute values are given in single quotes, which XML accepts and which need no escaping in the
// C++ strings.
TavrinController Controller(const std::string& attributes)
{
    return TavrinController(XmlObject("<controller " + attributes + "/>"));
}

// The method text is matched without regard to case: scan chain is 1, gpio is 2, and an absent,
// empty or "NONE" method is 3. Slave() is true for slave='NO' and false when the attribute is
// absent or 'yes'.
TEST(TavrinControllerSetup, AttributesAndTheirQuirks)
{
    SimProcessor sim = UseMachine(Machine(kIoBar0));
    LoadSibling();
    const TavrinController plain = Controller("");
    EXPECT_EQ(plain.PciId(), "n/a");
    EXPECT_EQ(plain.Bus(), 0);
    EXPECT_EQ(plain.Register(), 0);
    EXPECT_EQ(plain.Method(), 3);
    EXPECT_EQ(plain.KeepMask(), 0xFF);
    EXPECT_FALSE(plain.Slave());
    EXPECT_FALSE(plain.Isolate());
    EXPECT_EQ(plain.GetIOBase(), 0xE800);

    // Hex text fills a byte from the high digit down, so register='2' is 0x20. Bus() is the high
    // digit of its byte: '12' gives 1, and a plain '2' would give 2.
    const struct {
        const char* attributes;
        std::uint8_t method, reg, bus;
        bool slave;
    } cases[] = {
        {"method='Scan Chain'", 1, 0, 0, false},
        {"method='gpio'", 2, 0, 0, false},
        {"method=''", 3, 0, 0, false},
        {"method='NONE' register='1a'", 3, 0x1A, 0, false},
        {"register='1A' bus='12'", 3, 0x1A, 1, false},
        {"slave='NO'", 3, 0, 0, true},
        {"slave='yes' register='2'", 3, 0x20, 0, false},
    };
    // The attribute text is added to each check so that a failure names its row.
    for (const auto& c : cases) {
        const TavrinController controller = Controller(c.attributes);
        EXPECT_EQ(controller.Method(), c.method) << c.attributes;
        EXPECT_EQ(controller.Register(), c.reg) << c.attributes;
        EXPECT_EQ(controller.Bus(), c.bus) << c.attributes;
        EXPECT_EQ(controller.Slave(), c.slave) << c.attributes;
    }
    EXPECT_EQ(TavrinController::HexToDword("0000e801"), 0x0000E801u);
    // Text that is not hexadecimal gives 0 and does not throw.
    EXPECT_EQ(TavrinController::HexToByte("n/a"), 0);
    EXPECT_EQ(TavrinController::HexToByte("2"), 0x20);
}

// KeepMask is 0xFF without the bits of any bus: 0xFF less 0x0C and 0x30 is 0xC3. A selection keeps
// the port's masked bits and adds those of the chosen bus. The port is the I/O base plus the
// register, 0xE800 + 0x10.
TEST(TavrinControllerSetup, BusSelectionKeepsTheMask)
{
    SimProcessor sim = UseMachine(Machine(kIoBar0));
    LoadSibling();
    TavrinController controller = Controller("method='SCAN CHAIN' register='10' bus3='0C' bus5='30'");
    EXPECT_EQ(controller.KeepMask(), 0xC3);
    // (0xFF & 0xC3) | 0x0C = 0xCF.
    controller.SetI2CBus(3);
    EXPECT_EQ(sim.machine->ports[0xE810], 0xCF);
    // Bus 6 has no bits of its own, so the bits of bus 3 are cleared and nothing is added: 0xCF &
    // 0xC3 = 0xC3.
    controller.SetI2CBus(6);
    EXPECT_EQ(sim.machine->ports[0xE810], 0xC3);
    // With method GPIO the port must stay as it is. A scan-chain selection would have turned 0x11
    // into (0x11 & 0xF3) | 0x0C = 0x1D.
    TavrinController gpio = Controller("method='GPIO' register='10' bus3='0C'");
    sim.machine->ports[0xE810] = 0x11;
    gpio.SetI2CBus(3);
    EXPECT_EQ(sim.machine->ports[0xE810], 0x11);
}

struct BarCase {
    const char* name;
    // The bytes from configuration offset 0x10 on, four for each BAR, low byte first.
    const char* bars;
    // 0 when no BAR is an I/O BAR.
    std::uint16_t base;
};

class TavrinControllerBars : public ::testing::TestWithParam<BarCase> {};

// Bytes "00 00 00 fe" have bit 0 clear and so describe a memory BAR; the search passes over it to
// the next one. When none is an I/O BAR the base stays 0.
TEST_P(TavrinControllerBars, TheIoBaseComesFromAnIoBar)
{
    SimProcessor sim = UseMachine(Machine(GetParam().bars));
    LoadSibling();
    TavrinController controller = Controller("method='scan chain' register='10' bus1='01'");
    EXPECT_EQ(controller.GetIOBase(), GetParam().base);
    // Without a base there is no port to write, so selecting a bus must throw, and the port keeps
    // its starting 0xFF.
    if (GetParam().base == 0) {
        EXPECT_THROW(controller.SetI2CBus(1), PmrError);
        EXPECT_EQ(sim.machine->ports[0xE810], 0xFF);
    }
}

INSTANTIATE_TEST_SUITE_P(Bars, TavrinControllerBars,
                         ::testing::Values(BarCase{"io_bar0", "01 e8 00 00", 0xE800},
                                           BarCase{"memory_bar0_io_bar1", "00 00 00 fe 01 e8 00 00", 0xE800},
                                           BarCase{"memory_bar0_only", "00 00 00 fe", 0}),
                         [](const auto& param) { return std::string(param.param.name); });

// Values that differ from the defaults are used throughout, so a setting lost in the stream would
// show. The mask follows from bus2='04': 0xFF less 0x04 is 0xFB.
TEST(TavrinControllerPersistence, ARoundTripKeepsEverySettingAndNoChannel)
{
    SimProcessor sim = UseMachine(Machine(kIoBar0));
    LoadSibling();
    TavrinController original =
        Controller("pciid='8086:1234' method='Scan Chain' register='10' bus='2' bus2='04' slave='no' isolate='NO'");
    optstream out;
    out.WritePointer(&original);
    ASSERT_TRUE(out.Close());
    iptstream in(out.Bytes(), StreamSource::Memory);
    // ReadPointer creates the object and hands it to the caller, who deletes it at the end of the
    // test.
    Persistent* read = nullptr;
    in.ReadPointer(read);
    auto* restored = dynamic_cast<TavrinController*>(read);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->PciId(), "8086:1234");
    EXPECT_EQ(restored->Method(), 1);
    EXPECT_EQ(restored->Register(), 0x10);
    EXPECT_EQ(restored->Bus(), 2);
    EXPECT_EQ(restored->BusBits(2), 4);
    EXPECT_EQ(restored->KeepMask(), 0xFB);
    // Both attributes say no, which gives true for Slave() and for Isolate().
    EXPECT_TRUE(restored->Slave());
    EXPECT_TRUE(restored->Isolate());
    EXPECT_EQ(restored->GetIOBase(), 0xE800);
    EXPECT_EQ(restored->MainChannel(), nullptr);
    std::unique_ptr<Persistent> clone(restored->Clone());
    EXPECT_EQ(dynamic_cast<TavrinController&>(*clone).PciId(), "8086:1234");
    delete read;
}

// Damages one byte of an otherwise good stream: the count is stored low byte first, so 00 18 is
// 0x1800 and changing the second byte to 0x30 makes it 0x3000. The reader must throw instead of
// accepting a count that differs from its buffer.
TEST(TavrinControllerPersistence, AWrongBufferCountIsRefused)
{
    SimProcessor sim = UseMachine(Machine(kIoBar0));
    LoadSibling();
    TavrinController original = Controller("");
    optstream out;
    out.WritePointer(&original);
    ASSERT_TRUE(out.Close());
    std::string bytes = out.Bytes();
    // The request buffer's count follows the class name, the version and the reserved word.
    const std::size_t at = bytes.find("TavrinController") + std::string("TavrinController").size() + 4 + 2;
    // The two checks that follow and the change itself index into the bytes, so a layout shorter
    // than expected has to stop the test here.
    ASSERT_LT(at + 8, bytes.size());
    // Confirms that the computed offset really lands on the count. If the fields before it ever
    // change, this fails instead of some other field being damaged.
    ASSERT_EQ(static_cast<unsigned char>(bytes[at]), 0x00);
    ASSERT_EQ(static_cast<unsigned char>(bytes[at + 1]), 0x18);  // 6144
    bytes[at + 1] = 0x30;                                        // 12288
    iptstream in(bytes, StreamSource::Memory);
    // Starts as null so that the delete below is valid even if the stream throws before it has
    // made an object.
    Persistent* read = nullptr;
    EXPECT_ANY_THROW(in.ReadPointer(read));
    delete read;  // the object the stream had made before the damaged count; null when none
}

// creator() returns a new object that the caller owns, hence the unique_ptr.
TEST(TavrinControllerPersistence, TheClassIsRegistered)
{
    const ClassRecord* record = ClassRegistry::Find("TavrinController");
    ASSERT_NE(record, nullptr);
    std::unique_ptr<Persistent> created(record->creator());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetClassName(), "TavrinController");
}

}  // namespace

namespace {

// --- the main channel against the simulated processor ---

const char kDevices[] =
    "  i2c-registers 0 0x50 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17 18 19 1a 1b 1c "
    "1d 1e 1f\n"
    "  i2c-registers 5 0x52 aa\n"
    "  i2c-power 5 0x58 0x10 0x1234\n";

// Each test calls Use() first; until then the controller and the model pointer are null. A channel
// is opened for a call and closed again after it, also when the call throws, so the tests expect
// no open channel afterwards.
class MainChannel : public ::testing::Test {
protected:
    // `extra` adds devices or faults to the processor's description, in whole lines. The machine
    // and the libraries are in place before the controller is built.
    void Use(const std::string& extra = "")
    {
        sim_ = UseMachine(Machine(kIoBar0, kDevices + extra));
        LoadSibling();
        controller_ = std::make_unique<TavrinController>(XmlObject("<controller/>"));
    }
    // A byte of the last request; nullopt when no request or a shorter one arrived.
    std::optional<std::uint8_t> Last(std::size_t at) const
    {
        // With no request yet, value_or supplies an empty vector, so every index is out of range
        // and gives nullopt.
        return ElementAt(LastOf(sim_.model->Requests()).value_or(std::vector<std::uint8_t>{}), at);
    }
    // A running total, so tests take it before the call and compare the difference.
    std::size_t Sent() const { return sim_.model->Requests().size(); }

    SimProcessor sim_;
    // Declared after sim_ and so destroyed first, while sim_ still holds the machine.
    std::unique_ptr<TavrinController> controller_;
};

// The device at 0x50 exists on engine 0 only, so a good answer for bus 5 already shows the
// redirection. Registers hold their own number: 16 bytes from register 4 run from 0x04 to 0x13.
// The power controller at 0x58 exists on engine 5 only and must not be redirected.
TEST_F(MainChannel, BusesFourToSixUseEngineZeroExceptForThePowerController)
{
    Use();
    std::uint8_t block[16] = {};
    controller_->I2CRead16(5, 0x50, 4, block);
    EXPECT_EQ(Last(22), 0);  // bus 5 on engine 0
    EXPECT_EQ(block[0], 0x04);
    EXPECT_EQ(block[15], 0x13);
    EXPECT_EQ(controller_->ReadPicBytes(5, 0x58, 0x10, 2, 3), 0x1234);
    EXPECT_EQ(Last(22), 5);  // the power controller on engine 5
    EXPECT_EQ(Last(25), 0x10);
    EXPECT_EQ(Last(26), 0xF0);
    EXPECT_EQ(controller_->MainChannel(), nullptr);
    EXPECT_EQ(sim_.model->OpenChannels(), 0u);
}

TEST_F(MainChannel, ReadsWritesAndTheirFailures)
{
    Use();
    EXPECT_EQ(controller_->I2CReadByte(4, 0x50, 3), 0x03);  // bus 4 on engine 0
    EXPECT_TRUE(controller_->isEepromInstall(0, 0x50));
    EXPECT_FALSE(controller_->isEepromInstall(0, 0x54));
    std::uint8_t read[4] = {9, 9, 9, 9};
    const std::uint8_t reg = 2;
    // Writes the one register byte, then reads two. The buffer is longer and filled with 9, so an
    // untouched read[2] shows that nothing is stored past the count.
    controller_->I2CWriteReadBytes(0, 0x50, read, &reg, 2, 1);
    EXPECT_EQ(read[0], 0x02);
    EXPECT_EQ(read[1], 0x03);
    EXPECT_EQ(read[2], 9);
    std::uint8_t big[33] = {};
    // A write of 33 bytes is refused with an exception.
    EXPECT_THROW(controller_->I2CWriteBytes(0, 0x50, 33, big), PmrError);
    EXPECT_THROW(controller_->I2CRead16(0, 0x54, 0, read), PmrError);
    std::uint8_t half[128] = {};
    controller_->I2CRead128(0, 0x50, false, half);
    // The device was described with 32 registers, so index 31 is the last one with a known value.
    EXPECT_EQ(half[31], 0x1F);
    EXPECT_EQ(sim_.model->OpenChannels(), 0u);
}

TEST_F(MainChannel, TheEnginesStatusTextsTheFailures)
{
    Use();
    try {
        controller_->I2CReadByte(0, 0x54, 0);
        // Without this the test would pass when no exception is thrown at all.
        ADD_FAILURE() << "a missing device answered";
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "Invalid Target in I2C KVAP Transaction");
    }
}

// Device 0x52 is added on engine 1, and bus 1 is not redirected. The device refuses two polls
// after a write, so the controller has to go on asking until the third succeeds before it reads
// back.
TEST_F(MainChannel, WriteByteWaitsForTheDevice)
{
    Use("  i2c-registers 1 0x52 aa\n  i2c-write-polls 1 0x52 2\n");
    const std::size_t before = Sent();
    controller_->I2CWriteByte(1, 0x52, 0, 0x77);
    EXPECT_EQ(Sent() - before, 5u);  // the write, three polls (two failing), the read-back
    EXPECT_EQ((*sim_.model->I2cBytes(1, 0x52))[0], 0x77);
}

// Fifteen bad checksums are the most that still succeed: one first exchange and fifteen retries
// make 16 requests.
TEST_F(MainChannel, PowerControllerRetriesItsChecksum)
{
    Use("  i2c-bad-checksum 5 0x58 15\n");
    const std::size_t before = Sent();
    EXPECT_EQ(controller_->ReadPicBytes(5, 0x58, 0x10, 2, 3), 0x1234);  // good on the fifteenth retry
    EXPECT_EQ(Sent() - before, 16u);
}

// The other side of that limit: with 100 bad checksums waiting, the controller still stops after
// 16 exchanges, throws, and leaves no channel open.
TEST_F(MainChannel, PowerControllerGivesUpAfterSixteenExchanges)
{
    Use("  i2c-bad-checksum 5 0x58 100\n");
    const std::size_t before = Sent();
    try {
        controller_->ReadPicBytes(5, 0x58, 0x10, 2, 3);
        ADD_FAILURE() << "a bad checksum passed";
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "Unknown Error Returned from I2C KVAP Transaction");
    }
    EXPECT_EQ(Sent() - before, 16u);
    EXPECT_EQ(sim_.model->OpenChannels(), 0u);
}

struct SendBudget {
    const char* name;
    // Lines added to the processor's description. "fault-after 1 create" lets the creation that
    // opens the channel succeed and fails the later ones.
    const char* faults;
    const char* caption;  // empty: the exchange passes
    const char* text;
    std::uint32_t creations;  // channel creations, the one that opens the channel included
};

class MainChannelBudget : public ::testing::TestWithParam<SendBudget> {};

// A full queue is retried on the same channel, five times at most, and creates nothing. A failed
// send or receive replaces the channel, which is what the creation count measures: 2 for one
// failed send. When every new creation fails, the count is 1 for opening, 5 in the first pass and
// 1 in the second, 7 in all.
TEST_P(MainChannelBudget, PassesAndCreations)
{
    SimProcessor sim = UseMachine(Machine(kIoBar0, std::string(kDevices) + GetParam().faults));
    LoadSibling();
    TavrinController controller{XmlObject("<controller/>")};
    try {
        EXPECT_EQ(controller.I2CReadByte(0, 0x50, 1), 0x01);
        // Reached only when the read did not throw, so a case that expects an error fails here;
        // one that expects success fails in the handler if an error comes.
        EXPECT_STREQ(GetParam().caption, "");
    } catch (const PmrError& e) {
        EXPECT_EQ(e.caption, GetParam().caption);
        EXPECT_EQ(e.text, GetParam().text);
    }
    EXPECT_EQ(controller.MainChannel(), nullptr);
    EXPECT_EQ(sim.model->OpenChannels(), 0u);
    EXPECT_EQ(sim.model->Calls(tkrciwire::kCreate), GetParam().creations);
}

INSTANTIATE_TEST_SUITE_P(
    Budget, MainChannelBudget,
    ::testing::Values(SendBudget{"queue_full_five_times", "  fault send-full 5\n", "", "", 1},
                      SendBudget{"queue_full_six_times", "  fault send-full 6\n", "KVAP Packet Send Failed Status",
                                 "In send retries", 1},
                      SendBudget{"creation_always_failing", "  fault send 1\n  fault-after 1 create 1000\n",
                                 "KVAP Driver failed to create channel", "In send create retries", 1 + 5 + 1},
                      SendBudget{"receive_failing_then_creation_always_failing",
                                 "  fault receive 1\n  fault-after 1 create 1000\n",
                                 "KVAP Driver failed to create channel", "In send create retries", 1 + 5 + 1},
                      SendBudget{"send_failing_then_receive_failing", "  fault send 1\n  fault receive 1\n",
                                 "KVAP Driver failed to create channel", "In recv create retries", 1 + 1 + 1},
                      SendBudget{"send_failing_once", "  fault send 1\n", "", "", 2},
                      SendBudget{"mismatch_then_nothing", "  fault wrong-sequence 1 0x72\n",
                                 "KVAP Packet Receive Failed Status", "In recv retries", 1},
                      SendBudget{"stale_reply_first", "  fault stale-reply 1 0x72\n", "", "", 1},
                      SendBudget{"receive_empty_twice", "  fault receive-empty 2\n", "", "", 1}),
    [](const auto& param) { return std::string(param.param.name); });

// Sleeps are only counted, so the long waits cost the test almost no real time. UseMachine sets
// the count to zero, so the sum covers everything from opening the channel on.
TEST(MainChannelCreation, AFailingCreationWaitsSixTimesAndNoMore)
{
    SimProcessor sim =
        UseMachine(Machine(kIoBar0, std::string(kDevices) + "  fault send 1\n  fault-after 1 create 1000\n"));
    LoadSibling();
    TavrinController controller{XmlObject("<controller/>")};
    EXPECT_THROW(controller.I2CReadByte(0, 0x50, 1), PmrError);
    // Opening: initialise 5, create 10 + 1, settle 3. First pass: send 1, close 1, five
    // creations of 100 + 10 + 2000. Second pass: send 1, one creation.
    constexpr std::uint64_t kCreation = 100 + 10 + 2000;
    // In numbers: 19 for opening, 10552 for the first pass and 2111 for the second, 12682 ms in
    // all.
    EXPECT_EQ(SleptMs(), (5 + 11 + 3) + (1 + 1 + 5 * kCreation) + (1 + kCreation));
    EXPECT_EQ(sim.model->Calls(tkrciwire::kCreate), 7u);
}

TEST_F(MainChannel, RawPacketsAndTheirSizes)
{
    Use();
    std::vector<std::uint8_t> packet(kvap::GetStatusRequest::kSize, 0);
    // SendRawPacket is given no request size; it takes the length from this first word of the
    // packet. The command code stands at offset 4.
    StoreLittleEndian(packet.data(), std::uint16_t{8});
    StoreLittleEndian(packet.data() + 4, std::uint16_t{kvap::kGetStatus});
    std::vector<std::uint8_t> reply(4096, 0);
    controller_->SendRawPacket(packet.data(), reply.data(), reply.size());
    EXPECT_EQ(LoadLittleEndian<std::uint32_t>(reply.data() + 30), 3u);
    // Offset 2 must hold the same word in the reply as in the packet, which ties the answer to its
    // request.
    EXPECT_EQ(LoadLittleEndian<std::uint16_t>(reply.data() + 2), LoadLittleEndian<std::uint16_t>(packet.data() + 2));
    std::vector<std::uint8_t> small(100, 0);
    // A reply buffer of 100 bytes is refused with an exception.
    EXPECT_THROW(controller_->SendRawPacket(packet.data(), small.data(), small.size()), PmrError);
    // The packet's own buffer is far shorter than 5000 bytes, so the length has to be rejected
    // before anything is copied.
    StoreLittleEndian(packet.data(), std::uint16_t{5000});
    EXPECT_THROW(controller_->SendRawPacket(packet.data(), reply.data(), reply.size()), PmrError);
}

}  // namespace
