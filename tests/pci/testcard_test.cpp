// The factory test card in process: the driver-library wrappers, the card devices and
// their discovery, and the burst tests, against the simulated machine's test cards
// driven through the library stand-in of this build.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "common/foundation/debuglog.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/ptstream.h"
#include "common/foundation/xmlobject.h"
#include "hotplug_fixture.h"
#include "pci/bursttests.h"
#include "pci/quorvel.h"
#include "pci/quorveldriver.h"
#include "standins/sim/models/testcard.h"
#include "support/buildlibraries.h"

namespace {

using Names = std::vector<std::string>;

// Collects the debug log while it lives.
class LogCapture {
public:
    // All captures share one list, so a new one empties it, also for an older capture that is
    // still alive.
    LogCapture()
    {
        lines().clear();
        SetDebuggerOutput([](const char* text) { lines().push_back(text); });
        SetDebugEnabled(1);
    }
    // Logging is switched off before the output function is taken away, so no line is produced in
    // between.
    ~LogCapture()
    {
        SetDebugEnabled(0);
        SetDebuggerOutput(nullptr);
    }
    // The list is static because the output function is a lambda without captures, which cannot
    // reach an object's members.
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> kept;
        return kept;
    }
    std::size_t Count(const std::string& line) const
    {
        return static_cast<std::size_t>(std::count(lines().begin(), lines().end(), line));
    }
};

class TestCards : public HotplugTest {
protected:
    // The machine with the cards' block, shared with the library stand-in.
    TestCardModel& UseCards(const std::string& cards)
    {
        UseMachine("device test-card\n" + cards + "end\n");
        LoadFromBuild({"lib/libZuqDrvrQuorvel.so"});
        if (auto* cardModel = Machine().FindModel<TestCardModel>())
            return *cardModel;
        // The function returns a reference, so a fatal gtest assertion, which returns without a
        // value, cannot be used here; the exception ends the test instead.
        throw std::logic_error("no test-card model");
    }
    // Empties the component first, so that the names are those of this discovery only, in the
    // component's order.
    Names Discover()
    {
        Component().DeleteDevices();
        QUORVELTestCardDiscovery(Component());
        Names names;
        for (Device* device : Component().GetDevices())
            names.push_back(device->GetName());
        return names;
    }
    QUORVEL& Card(const std::string& name)
    {
        // The cast gives null both for a name that is not found and for a device of another class,
        // so one check covers both.
        auto* card = dynamic_cast<QUORVEL*>(Component().FindDevice(name));
        if (card == nullptr)
            throw std::logic_error("no card device " + name);
        return *card;
    }
    // Fetching the lines uses them up: a second count sees only what was written after the first.
    // Tests call NewJournalLines alone to discard what came before the step they look at.
    std::size_t JournalCount(const std::string& start)
    {
        std::size_t count = 0;
        for (const std::string& line : NewJournalLines())
            count += line.rfind(start, 0) == 0 ? 1 : 0;
        return count;
    }
    // The result element of one run through the harness.
    XmlObject Run(const std::string& device, const std::string& test)
    {
        // No retries, so a failing test runs once and the cycle counts stay exact.
        XmlObject command("<runTest device='" + device + "' test='" + test + "' retries='0'/>");
        return XmlObject(Component().FindDevice(device)->RunTest(command));
    }
    static std::string Error(const XmlObject& result)
    {
        const XmlObject* error = result.SelectFirst("error");
        return error != nullptr ? error->GetAttribute("caption") : "";
    }
};

TEST_F(TestCards, NoLibraryOrNoCardMakesNoDeviceAndNoError)
{
    EXPECT_EQ(Discover(), Names{});  // the library not loaded yet (or its cards' device never opened)
    UseMachine("");
    LoadFromBuild({"lib/libZuqDrvrQuorvel.so"});
    EXPECT_EQ(Discover(), Names{});  // a machine without test cards
}

TEST_F(TestCards, EveryCardThatOpensBecomesANumberedDeviceAndIsClosedAgain)
{
    TestCardModel& model = UseCards(
        "card 0x11 3 0x100 0xfe900000\ncard 0x12 4 0x100 0xfea00000 no-open\n"
        "card 0x13 5 0x100 0xfeb00000\n");
    // The card that refuses to open gets no device and uses up no number, but it keeps its place
    // in the library's order. The second device is therefore number 1 with card index 2.
    EXPECT_EQ(Discover(), (Names{"QUORVELTESTCARD0", "QUORVELTESTCARD1"}));
    const struct {
        const char* name;
        std::int32_t index, bus, slot;
    } expected[] = {{"QUORVELTESTCARD0", 0, 0x11, 3}, {"QUORVELTESTCARD1", 2, 0x13, 5}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const QUORVEL& card = Card(e.name);
        EXPECT_EQ(card.GetRawCardIndex(), e.index);
        EXPECT_EQ(card.GetBus(), e.bus);
        EXPECT_EQ(card.GetSlot(), e.slot);
        EXPECT_EQ(card.GetCardType(), 2);
        EXPECT_FALSE(card.IsOpened());
        // GetCardIndex gives 255 while the card is not open; GetRawCardIndex above still gives the
        // stored index.
        EXPECT_EQ(card.GetCardIndex(), 255);  // not open since discovery
    }
    for (const TestCardModel::Card& card : model.Cards())
        EXPECT_FALSE(card.open);
}

TEST_F(TestCards, OutsideFactoryModeNoCardIsLookedFor)
{
    UseCards("card 1 1 0x100 0xfe900000\n");
    std::ofstream("diagconfig.xml") << "<diagconfig/>\n";
    EXPECT_EQ(Discover(), Names{});
    // An empty device list could also come from a card that does not open. The journal shows that
    // the library was not called at all.
    EXPECT_EQ(JournalCount("quorvel-call"), 0u);
}

TEST_F(TestCards, AnOpenedCardDescribesItselfWithBothBurstTests)
{
    UseCards("card 0x21 6 0x100 0xfe900000\n");
    Discover();
    const XmlObject element(Card("QUORVELTESTCARD0").ToXml(false));
    EXPECT_EQ(element.GetAttribute("caption"), "QUOR-VEL Test Card - Slot 6");
    EXPECT_EQ(element.GetAttribute("description"), "QUOR-VEL Test Card");
    EXPECT_EQ(element.GetAttribute("category"), "System|PCI");
    // The property is decimal: bus 0x21 is 33.
    EXPECT_EQ(element.GetProperty("pcibus"), "33");
    Names tests;
    for (const XmlObject* test : element.Select("test"))
        tests.push_back(test->GetAttribute("name"));
    EXPECT_EQ(tests, (Names{"BurstReadCyclesTest", "BurstWriteCyclesTest"}));
    EXPECT_TRUE(Card("QUORVELTESTCARD0").IsOpened());  // the description leaves it open
    EXPECT_EQ(Card("QUORVELTESTCARD0").GetCardIndex(), 0);
}

TEST_F(TestCards, OpeningTwiceOpensTheCardOnceAndAnIndexKeepsItsLowByte)
{
    UseCards("card 1 1 0x100 0xfe900000\n");
    QUORVEL card("QUORVELTESTCARD");
    // 0x100 is 256, whose low byte is 0, so card 0 is the one opened.
    card.SetCardIndex(0x100);
    card.QUORVELOpenDevices();
    EXPECT_EQ(card.GetCardIndex(), 0);  // 256: its low byte
    NewJournalLines();
    card.QUORVELOpenDevices();
    // The space after the 2 keeps longer call numbers that begin with 2 out of the count.
    EXPECT_EQ(JournalCount("quorvel-call 2 "), 0u);
    card.SetCardIndex(0);
    card.Initialize();  // clears the flag: opened again
    EXPECT_EQ(JournalCount("quorvel-call 2 "), 1u);
    card.QUORVELCloseDevices();
    EXPECT_EQ(card.GetCardIndex(), 255);
}

TEST_F(TestCards, TheBlockIsKeptWhenTheCardDoesNotOpenAndZeroedWhenItCannotBeRead)
{
    // The three cards stand for the three outcomes: one opens and can be read, one does not open,
    // and one opens but its block cannot be read. A single device goes through them in turn, so
    // what it kept from one card shows at the next.
    UseCards("card 1 1 0x40 0xfe900000\ncard 1 2 0x40 0xfea00000 no-open\ncard 1 3 0x40 0xfeb00000 no-config\n");
    QUORVEL card("QUORVELTESTCARD");
    card.Initialize();
    QUORVEL::ConfigBlock block{};
    card.CopyConfigBlock(0, block);
    EXPECT_EQ(block[quorvel::kTransferSizeOffset], 0x40);
    card.SetCardIndex(1);
    card.Initialize();
    // Clears the test's copy, so the 0x40 expected next has to come from the device, which still
    // keeps the first card's block.
    block.fill(0);
    card.CopyConfigBlock(0, block);
    EXPECT_EQ(block[quorvel::kTransferSizeOffset], 0x40);  // not opened: left as it was
    card.SetCardIndex(2);
    card.Initialize();
    card.CopyConfigBlock(0, block);
    EXPECT_EQ(block[quorvel::kTransferSizeOffset], 0);  // opened, read failed: zeroed
    card.QUORVELCloseDevices();
    // A filler that no step above leaves in the block, so an unchanged first byte means that
    // nothing was copied.
    block.fill(0xEE);
    card.CopyConfigBlock(0, block);
    EXPECT_EQ(block[0], 0xEE);  // closed: untouched
}

TEST_F(TestCards, OnlyTheLastCardDeviceToGoUnloadsTheDriver)
{
    TestCardModel& model = UseCards("card 1 1 0x100 0xfe900000\ncard 1 2 0x100 0xfea00000\n");
    auto first = std::make_unique<QUORVEL>("QUORVELTESTCARD");
    auto second = std::make_unique<QUORVEL>("QUORVELTESTCARD");
    second->SetCardIndex(1);
    first->Initialize();
    second->Initialize();
    {
        // Both objects end at the closing brace. Neither the device that never opened a card nor
        // the copy of an opened one may take card 1 away from second, which is checked below.
        QUORVEL neverOpened("QUORVELTESTCARD");  // as the catalog's device
        auto copy = std::unique_ptr<Persistent>(second->Clone());
    }
    first.reset();
    ASSERT_FALSE(model.Cards().empty());
    // Each device closes the card of its own index, so card 1 stays open as long as second lives.
    EXPECT_FALSE(model.Cards()[0].open);
    EXPECT_TRUE(model.Cards()[1].open);
    NewJournalLines();
    second.reset();
    EXPECT_EQ(JournalCount("quorvel-call 9 "), 1u);  // unloaded once, at the end
}

// An opened device holds the card of its index: a new index moves the hold, so the card
// it held first is closed by the next device that lets it go.
TEST_F(TestCards, ANewIndexMovesTheOpenedDevicesHold)
{
    TestCardModel& model = UseCards("card 1 1 0x100 0xfe900000\ncard 1 2 0x100 0xfea00000\n");
    QUORVEL keeper("QUORVELTESTCARD");  // keeps the driver loaded
    {
        QUORVEL moved("QUORVELTESTCARD");
        moved.Initialize();
        // The device opened card 0 and holds card 1 from here on, so card 0 is still open when it
        // ends.
        moved.SetCardIndex(1);
    }
    auto card = std::make_unique<QUORVEL>("QUORVELTESTCARD");
    // Takes hold of card 0 again; the reset that follows closes it.
    card->Initialize();
    card.reset();
    ASSERT_EQ(model.Cards().size(), 2u);
    EXPECT_FALSE(model.Cards()[0].open);
    EXPECT_FALSE(model.Cards()[1].open);
}

TEST_F(TestCards, ADeviceRestoredFromAStreamKeepsItsMembers)
{
    UseCards("card 0x31 7 0x80 0xfe900000\n");
    QUORVEL card("QUORVELTESTCARD");
    card.SetBus(0x31);
    card.SetSlot(7);
    card.SetCardType(2);
    // Fills the configuration block before the device is written, so the size 0x80 travels with
    // the stream.
    card.Initialize();
    optstream out;
    out.WritePointer(&card);
    // The stream is closed before its bytes are taken for reading.
    out.Close();
    iptstream in(out.Bytes(), StreamSource::Memory);
    // ReadPointer makes a new object and the caller has to delete it, hence the owner two lines
    // on.
    Persistent* read = nullptr;
    in.ReadPointer(read);
    std::unique_ptr<Persistent> owner(read);
    ASSERT_NE(dynamic_cast<QUORVEL*>(read), nullptr);
    const QUORVEL& restored = dynamic_cast<QUORVEL&>(*read);
    EXPECT_EQ(restored.GetName(), "QUORVELTESTCARD");
    EXPECT_EQ(restored.GetBus(), 0x31);
    EXPECT_EQ(restored.GetSlot(), 7);
    EXPECT_EQ(restored.GetCardType(), 2);
    // The open flag is restored as well, although the new device has not opened anything itself.
    // Its destructor will therefore close the card, as the clean-up test below shows.
    EXPECT_TRUE(restored.IsOpened());
    QUORVEL::ConfigBlock block{};
    restored.CopyConfigBlock(0, block);
    EXPECT_EQ(block[quorvel::kTransferSizeOffset], 0x80);
}

// The library may outlive the component that loaded the machine, so whatever used the
// driver leaves it cleaned up once no card device is left: a device restored with its
// card open (it closes a card this process never opened), a discovery that found none.
TEST_F(TestCards, TheDriverIsCleanedUpAfterARestoredDeviceAndAfterADiscoveryWithoutCards)
{
    UseCards("card 1 1 0x100 0xfe900000 no-open\n");
    optstream out;
    {
        QUORVEL card("QUORVELTESTCARD");
        card.Initialize();  // the flag is set even though the card refuses to open
        out.WritePointer(&card);
        out.Close();
    }
    iptstream in(out.Bytes(), StreamSource::Memory);
    Persistent* read = nullptr;
    in.ReadPointer(read);
    std::unique_ptr<Persistent> restored(read);
    ASSERT_TRUE(dynamic_cast<QUORVEL&>(*restored).IsOpened());
    // Leaves only the lines that the destruction of the restored device writes.
    NewJournalLines();
    restored.reset();
    const Names closed = NewJournalLines();
    // The first device's clean-up dropped the cards' device, so the close opens it again.
    EXPECT_EQ(closed,
              (Names{"open /dev/quorvel ok", "quorvel-call 8 card 0 result 0", "quorvel-call 9 card 0 result 0"}));

    EXPECT_EQ(Discover(), Names{});
    const Names journal = NewJournalLines();
    // back() on an empty list is undefined, so the test has to stop here if nothing was written.
    // Only the last line matters: the clean-up follows whatever else the discovery called.
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back(), "quorvel-call 9 card 0 result 0");
}

}  // namespace

namespace {

struct BurstCase {
    const char* label;
    // The end of the card's line in the machine text: transfer size, memory address and the faults
    // to simulate. The test puts "card 1 1 " in front of it.
    std::string card;
    std::string error;         // the failure caption, empty when the run passes
    std::uint32_t cycles;      // QuorvelRunCycle calls the card saw
    std::size_t memoryMisses;  // "card memory does not match after read" lines
};

class BurstTests : public TestCards {};

// One machine a process: every case gets a card of its own, QUORVELTESTCARD<i>.
TEST_F(BurstTests, EachRunChecksTheTransferAndTheCardMemory)
{
    const std::string transferFailed = "Transferred data is either corrupted or command failed.";
    // A passing run takes 14 cycles, one to prime and one for each of 13 positions. A fault
    // present at every cycle is found at the first comparison, in cycle 2, and a buffer that
    // cannot be had ends the run before any cycle. Bytes count from 0, so in a transfer of 4 byte
    // 4 lies outside, while byte 31 is the last of 0x20. In the loop below k = 12 gives a mismatch
    // at cycle 14, the last one.
    std::vector<BurstCase> cases = {
        {"a card that never disagrees", "0x40 0xfe900000", "", 14, 0},
        {"card memory just below 4 GB", "0x10 0xfffff000", "", 14, 0},
        {"a transfer of one byte", "1 0xfe000000", "", 14, 0},
        {"a byte beyond the transfer is never corrupted", "4 0xfe001000 corrupt 4", "", 14, 0},
        {"byte 5 corrupted at every cycle", "0x40 0xfe002000 corrupt 5", transferFailed, 2, 0},
        {"card memory never written: four bytes differ at 0xFF", "0x40 0xfe003000 memory-unwritten", transferFailed, 2,
         4},
        {"a size of 0 from a block that cannot be read", "0x40 0xfe004000 no-config",
         "Unable to allocate shared buffer.", 0, 0},
        {"a transfer of gigabytes", "0xfffffff0 0xfe005000", "Unable to allocate shared buffer.", 0, 0},
    };
    // A mismatch at position k: cycle 1 primes, position k is cycle k + 2.
    for (std::uint32_t k = 0; k < 13; ++k)
        cases.push_back(
            {"a mismatch at position k",
             "0x20 " + std::to_string(0xfe100000u + k * 0x1000u) + " corrupt 31 at-cycle " + std::to_string(k + 2),
             transferFailed, k + 2, 0});
    // Card i belongs to case i. The device numbers agree with that because each of these cards
    // opens, even the one whose block cannot be read; a card that did not open would shift the
    // numbers after it.
    std::string cards;
    for (const BurstCase& c : cases)
        cards += "card 1 1 " + c.card + "\n";
    TestCardModel& model = UseCards(cards);
    Discover();
    for (const char* test : {"BurstReadCyclesTest", "BurstWriteCyclesTest"}) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const BurstCase& c = cases[i];
            SCOPED_TRACE(std::string(test) + ": " + c.label + " (card " + std::to_string(i) + ")");
            const std::string name = "QUORVELTESTCARD" + std::to_string(i);
            // Describing the card opens it and leaves it open, which the run needs: with a closed
            // card of this type the test fails before the first cycle.
            Card(name).ToXml(false);
            // Both tests run on the same cards and the model's counter goes on, so only the
            // difference belongs to this run.
            const std::uint32_t before = model.Cards()[i].cycles;
            LogCapture log;
            const XmlObject result = Run(name, test);
            EXPECT_EQ(result.GetAttribute("currentState"), c.error.empty() ? "passed" : "failed");
            EXPECT_EQ(Error(result), c.error);
            EXPECT_EQ(model.Cards()[i].cycles - before, c.cycles);
            EXPECT_EQ(log.Count("card memory does not match after read\n"), c.memoryMisses);
            // The leading :: is needed: inside a fixture the plain name Test means gtest's own
            // base class.
            const ::Test* burst = Card(name).FindTest(test);
            ASSERT_NE(burst, nullptr);
            const auto* read = dynamic_cast<const BurstReadCyclesTest*>(burst);
            const auto* write = dynamic_cast<const BurstWriteCyclesTest*>(burst);
            // Just one of the two casts succeeds, depending on the test. The pattern buffer has to
            // be empty after failed runs as well as passed ones.
            EXPECT_TRUE(read != nullptr ? read->PatternBuffer().empty() : write->PatternBuffer().empty());
        }
    }
}

TEST_F(BurstTests, TheCycleDescriptorAndTheLogFollowTheTest)
{
    // The slot number is wider than a byte: the log line expected below shows only cd, the low
    // byte of 0x1cd.
    UseCards("card 0xab 0x1cd 4 0xfe900000\n");
    Discover();
    Card("QUORVELTESTCARD0").ToXml(false);
    NewJournalLines();
    LogCapture log;
    Run("QUORVELTESTCARD0", "BurstWriteCyclesTest");
    EXPECT_EQ(log.Count("QUORVEL burst write bus = ab slot = cd\n"), 1u);
    EXPECT_EQ(log.Count("QUORVEL burst write DevType = 2\n"), 1u);
    EXPECT_EQ(log.Count("QUORVEL burst read\n"), 0u);
    EXPECT_EQ(log.Count("Bar 1 lo = 80 80 80 80\n"), 1u);
    // The write test uses command 0xf and the read test 0xe, each with the size 4 and for the same
    // 14 cycles. This count uses up the lines of the write run, so the later one sees the read run
    // only.
    EXPECT_EQ(JournalCount("quorvel-cycle card 0 command 0xf 4"), 14u);
    // This empties the list that log also reads, so the write run's lines have to be counted
    // before this point.
    LogCapture readLog;
    Run("QUORVELTESTCARD0", "BurstReadCyclesTest");
    EXPECT_EQ(readLog.Count("QUORVEL burst read\n"), 1u);
    EXPECT_EQ(readLog.Count("QUORVEL burst read payload size = 4\n"), 1u);
    EXPECT_EQ(JournalCount("quorvel-cycle card 0 command 0xe 4"), 14u);
}

TEST_F(BurstTests, WithoutAnOpenCardOrOfAnotherTypeTheLibraryIsNotCalled)
{
    TestCardModel& model = UseCards("card 1 1 0x40 0xfe900000\n");
    // Type 2 is the one discovery gives its cards. A device of another type passes without doing
    // anything, open or not; a type 2 device without an open card is an error.
    struct {
        std::int32_t type;
        bool open;
        std::string error;
    } cases[] = {{3, true, ""}, {0, false, ""}, {2, false, "No PCI-66 or PCI-X device was found"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        QUORVEL card("QUORVELTESTCARD");
        card.SetCardType(c.type);
        if (c.open)
            card.QUORVELOpenDevices();
        BurstReadCyclesTest test(&card);
        XmlObject command("<runTest/>");
        // Opening the card has already written library calls, which must not count against the
        // run.
        NewJournalLines();
        if (c.error.empty()) {
            EXPECT_TRUE(test.Run(command));
        } else {
            try {
                test.Run(command);
                // Reached only if the run does not throw, which would otherwise go unnoticed.
                ADD_FAILURE() << "passed";
            } catch (const PmrError& e) {
                EXPECT_EQ(e.caption, c.error);
            }
        }
        // The prefix covers both the quorvel-call and the quorvel-cycle lines.
        EXPECT_EQ(JournalCount("quorvel-"), 0u);
        EXPECT_TRUE(test.PatternBuffer().empty());
    }
    ASSERT_FALSE(model.Cards().empty());
    EXPECT_EQ(model.Cards()[0].cycles, 0u);
}

}  // namespace
