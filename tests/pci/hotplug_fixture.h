#pragma once
// In-process hot-plug tests: a factory-mode scratch directory (the hot-plug data file is
// written there), a simulated machine with its journal, and a clock that only moves when
// the code pauses or reads it, so no test waits for real.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/foundation/xmlobject.h"
#include "pci/pcisummary.h"
#include "pci/pcitestcomponent.h"
#include "standins/sim/models/shpccontroller.h"
#include "support/fakewaitclock.h"
#include "support/firstusestate.h"
#include "support/scopedsetting.h"
#include "support/testmachine.h"

class HotplugTest : public ::testing::Test {
public:
    using Operator = std::function<std::string(const XmlObject& prompt)>;

protected:
    void SetUp() override;
    void TearDown() override;

    // Puts the description in place of the current machine; relative files come from
    // tests/machines.
    void UseMachine(const std::string& description);
    void UseMachineFile(const std::string& name);
    // The machine in place since the last UseMachine.
    SimMachine& Machine() const;
    // Every slot of every controller, in order.
    std::vector<ShpcSlotView> Slots() const;
    // The journal lines written since the last call.
    std::vector<std::string> NewJournalLines();
    // The process's component, made through the exported interface (devices are named
    // uniquely in its set) with a host callback; removed again at the end of the test.
    PCITestComponent& Component();
    // The operator: given a prompt ("diagPrompt" element), the value to answer; an empty
    // text gives no answer. Without one every prompt goes unanswered.
    static void SetOperator(Operator answer);
    // The prompts the component sent, oldest first.
    static std::vector<XmlObject> Prompts();
    std::string ReadDataFile() const;
    void WriteDataFile(const std::string& text) const;

    FakeWaitClock clock;
    std::filesystem::path dir;

private:
    const FirstUseState firstUse_;
    const ScopedWaitClock clockGuard_{&clock};
    std::filesystem::path previousDir_;
    std::size_t journalRead_ = 0;
    std::optional<ScopedMachine> machine_;
    ScopedValue<PciSummary> summary_{ProcessPciSummary()};
};

// A description of a controller on 03:00.0 with registers at 0xfe8ff000, the block's
// own lines given.
std::string ControllerMachine(const std::string& lines);
