#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "common/foundation/pmrerror.h"
#include "common/foundation/xmlobject.h"
#include "pci/bustests.h"
#include "pci/pcibus.h"
#include "pcimachine_fixture.h"

namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(new PciMachineEnvironment);

enum class Outcome { Pass, ReturnFalse, Error, Escapes };

struct Expected {
    Outcome outcome;
    std::string caption = "";  // of the PmrError
};

Expected RunOn(::Test& test, int bus)
{
    XmlObject command("<runTest device=\"pcibus" + std::to_string(bus) + "\" test=\"" + test.GetName() + "\"/>");
    try {
        return {test.Run(command) ? Outcome::Pass : Outcome::ReturnFalse};
    } catch (const PmrError& e) {
        return {Outcome::Error, e.caption};
    } catch (const std::domain_error&) {
        return {Outcome::Escapes};
    }
}

void ExpectOutcome(::Test& test, int bus, const Expected& expected)
{
    const Expected actual = RunOn(test, bus);
    EXPECT_EQ(actual.outcome, expected.outcome) << test.GetName() << " on bus " << bus;
    EXPECT_EQ(actual.caption, expected.caption) << test.GetName() << " on bus " << bus;
}

TEST(BusTests, EachTestOnEachKindOfBus)
{
    PCIBus device("pcibus0");
    ReadTest read(&device);
    CommandRegTest command(&device);
    StatusRegTest status(&device);
    BISTTest bist(&device);
    const std::string bistFailed = "BIST errors detected for the PCI device";
    const std::string commandFailed = "Command Register test failed for the PCI device";
    struct Case {
        int bus;
        Expected read, command, status, bist;
    } cases[] = {
        {0, {Outcome::Pass}, {Outcome::Pass}, {Outcome::Pass}, {Outcome::Pass}},
        {1, {Outcome::Pass}, {Outcome::Pass}, {Outcome::Pass}, {Outcome::Error, bistFailed}},
        {2, {Outcome::Pass}, {Outcome::Pass}, {Outcome::Pass}, {Outcome::Pass}},
        {3,
         {Outcome::ReturnFalse},
         {Outcome::Error, "I/O and Memory spaces are disabled."},
         {Outcome::Pass},
         {Outcome::Pass}},
        {4, {Outcome::Pass}, {Outcome::Error, commandFailed}, {Outcome::Pass}, {Outcome::Pass}},
        {5,
         {Outcome::Error, "PCI bus read invalid data"},
         {Outcome::Error, commandFailed},
         {Outcome::Escapes},
         {Outcome::Error, bistFailed}},
        {6, {Outcome::Pass}, {Outcome::Error, "I/O and Memory spaces are disabled."}, {Outcome::Pass}, {Outcome::Pass}},
        {7, {Outcome::Pass}, {Outcome::Error, "I/O and Memory spaces are disabled."}, {Outcome::Pass}, {Outcome::Pass}},
        {128, {Outcome::Pass}, {Outcome::Pass}, {Outcome::Pass}, {Outcome::Pass}},
    };
    for (const Case& c : cases) {
        ExpectOutcome(read, c.bus, c.read);
        ExpectOutcome(command, c.bus, c.command);
        ExpectOutcome(status, c.bus, c.status);
        ExpectOutcome(bist, c.bus, c.bist);
    }
}

TEST(BusTests, CaptionsFlagsAndExclusiveness)
{
    PCIBus device("pcibus0");
    const std::unique_ptr<::Test> tests[] = {
        std::make_unique<ReadTest>(&device), std::make_unique<CommandRegTest>(&device),
        std::make_unique<StatusRegTest>(&device), std::make_unique<BISTTest>(&device)};
    const char* captions[] = {"Read Test", "Command Register Test", "Status Register Test", "BIST Test"};
    for (std::size_t i = 0; i < 4; ++i) {
        const XmlObject element(tests[i]->ToXml());
        EXPECT_EQ(element.GetAttribute("caption"), captions[i]);
        EXPECT_EQ(element.GetAttribute("quick"), "1");
        EXPECT_EQ(element.GetAttribute("complete"), "1");
        EXPECT_EQ(element.GetAttribute("fieldtest"), i == 0 ? "1" : "0");
        EXPECT_EQ(tests[i]->IsExclusive(), i == 0);
        EXPECT_EQ(tests[i]->GetClassName(), tests[i]->GetName());
    }
}

}  // namespace
